#pragma once

#include <QString>

#include <array>
#include <span>

namespace pq {

// Interface texts that are not in the language lists, with their
// translations. The languages are those of the lists but English, in
// kOffListLanguages' order.
inline constexpr std::array<const char*, 13> kOffListLanguages{"zh", "de", "es", "fr", "it", "ja", "ko",
                                                               "nl", "pl", "pt", "ru", "tr", "uk"};

struct OffListText {
    const char* english;
    std::array<const char*, 13> texts; // UTF-8, by kOffListLanguages
};

std::span<const OffListText> OffListTexts();

// The donation box's letter, in English; its translations are in the table.
inline constexpr const char* kDonationLetter =
    "Hello, and thank you for painting with Pastelloquin!\n\n"
    "Pastelloquin is made by one person, in the quiet hours after work, for everyone who likes to turn "
    "photos into pictures. It has no ads, no subscription and no tracking: just the brushes, the paper "
    "and you.\n\n"
    "If it has brought you a little joy, you can buy me a coffee. It keeps the web site running and "
    "buys the time for new effects.\n\n"
    "Whatever you choose, I am glad you are here. Happy painting!\n\n"
    "The maker of Pastelloquin";

} // namespace pq
