/*
 * Stores the string fields of a command's details packed into one QString with two lengths, and
 * gives ScriptCommand a deep-copied details record that is made lazily. A command without details
 * shares one static default record, so reading never allocates; editDetails creates the record on
 * first write.
 */
#include "scripting/script_command.h"

namespace pq {

void ScriptCommandDetails::setStrings(const QString& first, const QString& second, const QString& third)
{
    // Only two lengths are kept; the third string is whatever follows them. For example, "ab",
    // "c", "de" gives "abcde" with lengths 2 and 1.
    strings_ = first + second + third;
    firstLength_ = int(first.size());
    secondLength_ = int(second.size());
}

QString ScriptCommandDetails::string(int index) const
{
    switch (index) {
    case 0: return strings_.left(firstLength_);
    case 1: return strings_.mid(firstLength_, secondLength_);
    default: return strings_.mid(firstLength_ + secondLength_);
    }
}

ScriptCommand::DeepCopied::DeepCopied(const DeepCopied& other)
    : owned(other.owned ? std::make_unique<ScriptCommandDetails>(*other.owned) : nullptr)
{
}

ScriptCommand::DeepCopied& ScriptCommand::DeepCopied::operator=(const DeepCopied& other)
{
    if (this != &other)
        owned = other.owned ? std::make_unique<ScriptCommandDetails>(*other.owned) : nullptr;
    return *this;
}

const ScriptCommandDetails& ScriptCommand::details() const
{
    static const ScriptCommandDetails kNone;
    // The shared default gives every command without details the same empty strings and default
    // values.
    return details_.owned ? *details_.owned : kNone;
}

ScriptCommandDetails& ScriptCommand::editDetails()
{
    if (!details_.owned)
        details_.owned = std::make_unique<ScriptCommandDetails>();
    return *details_.owned;
}

} // namespace pq
