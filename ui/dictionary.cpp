/*
 * Keeps the interface's translation table and translates widget trees in place. Collect walks a
 * root's child widgets, skipping separate windows, plus the items of each list. TranslateComponent
 * records each item's English caption and tooltip on first sight, keyed by address, looks the
 * English up and sets the translation; RevertComponent writes the recorded English back. Records
 * are dropped when the watched object, or the list that holds an item, is destroyed, so a later
 * object at the same address starts fresh. The fitting half shrinks a control's font in half-size
 * steps until its shown caption fits, keeping the unshrunk size in the "TagFloat" property in
 * design units.
 */
#include "ui/dictionary.h"

#include "ui/debug_log.h"
#include "ui/interface_scale.h"
#include "ui/off_list_texts.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/shown_caption.h"
#include "ui/widgets/wrapped_caption.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace pq {

namespace {

// "en" turns translation off: Translate, TranslateHint and TranslateComponent leave English as it
// is.
QString gCurrentLanguage = QStringLiteral("en");
// English text to text in the current language; BuildTranslations replaces it and
// AddBuiltInTranslations adds to it.
QHash<QString, QString> gTranslations;
// Per object (or list item), the English caption and hint it is translated
// from.
QHash<const void*, QString> gRecordedTexts;
QHash<const void*, QString> gRecordedHints;
// Objects whose destruction drops their records, and the items of each
// list that have records.
QSet<const QObject*> gWatched;
// List items are not QObjects and have no destroyed signal, so each list keeps the keys of its
// recorded items for its own destruction to drop.
QHash<const QObject*, QSet<const void*>> gRecordedItems;

// One thing with a caption: a control or an item of a list.
using TranslatedItem = std::variant<QObject*, QListWidgetItem*>;

// Both kinds reduce to their address, so controls and list items share the same record maps.
const void* KeyOf(const TranslatedItem& c)
{
    return std::visit([](auto* p) { return static_cast<const void*>(p); }, c);
}

void DropRecords(const void* key)
{
    gRecordedTexts.remove(key);
    gRecordedHints.remove(key);
}

// Connects destroyed once per object; on destruction the object's records, its items' records and
// its watch entry all go.
void Watch(QObject* owner)
{
    if (gWatched.contains(owner))
        return;
    gWatched.insert(owner);
    QObject::connect(owner, &QObject::destroyed, [owner] {
        DropRecords(owner);
        for (const void* item : gRecordedItems.value(owner))
            DropRecords(item);
        gRecordedItems.remove(owner);
        gWatched.remove(owner);
    });
}

void NoteRecord(const TranslatedItem& c)
{
    if (auto* const* object = std::get_if<QObject*>(&c)) {
        Watch(*object);
    } else {
        QListWidgetItem* item = std::get<QListWidgetItem*>(c);
        if (QListWidget* list = item->listWidget()) {
            Watch(list);
            gRecordedItems[list].insert(item);
        }
    }
}

// The controls below root in tree order, and the items of their lists.
// Windows below root are translated on their own.
void Collect(QObject* o, std::vector<TranslatedItem>& out)
{
    // Depth first: a widget comes before its own children, and a list's items come right after the
    // list.
    for (QObject* child : o->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Non-widget children and windows are skipped together with everything below them.
        if (!widget || widget->isWindow())
            continue;
        out.emplace_back(child);
        if (auto* list = qobject_cast<QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i)
                out.emplace_back(list->item(i));
        Collect(child, out);
    }
}

std::vector<TranslatedItem> ComponentsOf(QObject* root)
{
    std::vector<TranslatedItem> out;
    if (root)
        Collect(root, out);
    return out;
}

QString TextOf(const TranslatedItem& c)
{
    if (auto* const* object = std::get_if<QObject*>(&c))
        return GetComponentText(*object);
    return std::get<QListWidgetItem*>(c)->text();
}

void SetTextOf(const TranslatedItem& c, const QString& text)
{
    // An equal text is not set again.
    if (TextOf(c) == text)
        return;
    if (auto* const* object = std::get_if<QObject*>(&c))
        SetComponentText(*object, text);
    else
        std::get<QListWidgetItem*>(c)->setText(text);
}

QWidget* ControlOf(const TranslatedItem& c)
{
    // List items give null, so they get no tooltip handling and no fitting.
    auto* const* object = std::get_if<QObject*>(&c);
    return object ? qobject_cast<QWidget*>(*object) : nullptr;
}

const char* ClassNameOf(const TranslatedItem& c)
{
    if (auto* const* object = std::get_if<QObject*>(&c))
        return (*object)->metaObject()->className();
    return "QListWidgetItem";
}

// The English key of a text shown in the current language; the text
// itself when it is no key's translation.
QString EnglishOf(const QString& shown)
{
    // A linear scan over every entry; when two English keys share a translation, which one is
    // returned depends on hash order.
    for (auto entry = gTranslations.cbegin(); entry != gTranslations.cend(); ++entry)
        if (entry.value() == shown)
            return entry.key();
    return shown;
}

// The first two steps of one text: record it, or adopt a text code has set
// since. Returns the record, the text to translate.
QString RecordText(QHash<const void*, QString>& records, const TranslatedItem& c, int index, const QString& current)
{
    // First sight records current as the English. Later, with record "Open" translated "Ouvrir":
    // shown "Ouvrir" keeps the record; code that set "Save" makes "Save" the record; code that set
    // "Enregistrer", the translation of "Save", also gives "Save" through EnglishOf.
    const void* key = KeyOf(c);
    auto record = records.find(key);
    if (record == records.end()) {
        record = records.insert(key, current);
        NoteRecord(c);
    } else if (current != *record) {
        const auto entry = gTranslations.constFind(*record);
        if (entry == gTranslations.constEnd() || current != *entry) {
            DebugLogFmt("  STALE [%d] %s: '%s' -> '%s'", index, ClassNameOf(c), qUtf8Printable(*record),
                        qUtf8Printable(current));
            // Code that set a translation is recorded by its English.
            *record = gTranslations.contains(current) ? current : EnglishOf(current);
        }
    }
    return *record;
}

// Set by SetLiteralHint to keep a tooltip out of translation.
constexpr char kLiteralHint[] = "pqLiteralHint";

bool HasLiteralHint(const QWidget* control)
{
    return control->property(kLiteralHint).toBool();
}

// ---- Fitting ----

qreal FontSizeOf(const QWidget* w, const QFont& font)
{
    // A pixel size is used as is; a point size is converted at 72 points per inch, e.g. 9 pt at 96
    // dpi gives 12 px.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * w->logicalDpiY() / 72.0;
}

void SetFontSize(QWidget* w, qreal size)
{
    QFont font = w->font();
    // Whole sizes are set as pixels, fractional ones go back to points, e.g. 11.5 px at 96 dpi
    // becomes 8.625 pt.
    if (size == std::floor(size))
        font.setPixelSize(int(size));
    else
        font.setPointSizeF(size * 72.0 / w->logicalDpiY());
    w->setFont(font);
}

bool LayoutHolds(const QLayout* layout, const QWidget* w)
{
    // Searches nested layouts too, since a label may sit in a sub-layout of its parent's layout.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && LayoutHolds(item->layout(), w))
            return true;
    }
    return false;
}

// A label that a layout sizes to its text: it never needs a smaller font.
bool IsAutoSizeLabel(const QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    if (!parent || !parent->layout() || !LayoutHolds(parent->layout(), label))
        return false;
    return !label->wordWrap() && label->minimumWidth() == 0 && label->maximumWidth() == QWIDGETSIZE_MAX
           && label->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
}

// The caption as drawn: buttons and expanders show "&&" as "&".
QString ShownCaption(const QWidget* control, const QString& caption)
{
    if (qobject_cast<const QLabel*>(control))
        return caption;
    return ShownCaptionText(caption);
}

bool IsTextControl(const QObject* o)
{
    return qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o)
           || qobject_cast<const Expander*>(o);
}

} // namespace

QString GetCurrentLanguage()
{
    return gCurrentLanguage;
}

void SetCurrentLanguage(const QString& code)
{
    gCurrentLanguage = code;
}

QString Translate(const QString& key)
{
    // A key without a translation comes back unchanged.
    if (gCurrentLanguage == QLatin1String("en"))
        return key;
    return gTranslations.value(key, key);
}

void ClearTranslations()
{
    gTranslations.clear();
}

void BuildTranslations(const QStringList& englishLines, const QStringList& targetLines)
{
    gTranslations.clear();
    // Lines pair by index; the longer list's extra lines are ignored, pairs with an empty side are
    // skipped, and a repeated English line keeps its last translation.
    const qsizetype n = std::min(englishLines.size(), targetLines.size());
    for (qsizetype i = 0; i < n; ++i)
        if (!englishLines[i].isEmpty() && !targetLines[i].isEmpty())
            gTranslations.insert(englishLines[i], targetLines[i]);
}

void AddBuiltInTranslations(const QString& code)
{
    // The language's place in kOffListLanguages is the column read from each text; an unlisted
    // code adds nothing, and listed texts replace entries with the same English.
    const auto* language = std::find_if(kOffListLanguages.begin(), kOffListLanguages.end(),
                                        [&](const char* listed) { return code == QLatin1String(listed); });
    if (language == kOffListLanguages.end())
        return;
    const auto column = std::size_t(language - kOffListLanguages.begin());
    for (const OffListText& text : OffListTexts())
        gTranslations.insert(QString::fromUtf8(text.english), QString::fromUtf8(text.texts[column]));
}

int TranslationCount()
{
    return int(gTranslations.size());
}

QString TranslateHint(const QString& key)
{
    if (gCurrentLanguage == QLatin1String("en"))
        return key;
    // Unlike Translate, a key without a translation gives an empty string.
    return gTranslations.value(key);
}

void SetLiteralHint(QWidget* control, const QString& hint)
{
    // The property is set before the tooltip, so TranslateComponent leaves this tooltip as given.
    control->setProperty(kLiteralHint, true);
    control->setToolTip(hint);
}

QString GetComponentText(const QObject* component)
{
    if (const auto* label = qobject_cast<const QLabel*>(component))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(component))
        return button->text();
    if (const auto* expander = qobject_cast<const Expander*>(component))
        return expander->text();
    return {};
}

void SetComponentText(QObject* component, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(component))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        button->setText(text);
        // A single "&" in a caption is a character, never a mnemonic key.
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        // Only a shortcut equal to the caption's own mnemonic is cleared; any other shortcut
        // stays.
        if (!mnemonic.isEmpty() && button->shortcut() == mnemonic)
            button->setShortcut(QKeySequence());
    }
    else if (auto* expander = qobject_cast<Expander*>(component))
        expander->setText(text);
}

void TranslateComponent(QObject* root)
{
    if (!root)
        return;
    const std::vector<TranslatedItem> components = ComponentsOf(root);
    DebugLogFmt("TranslateComponent %s '%s': %d components, %d entries", root->metaObject()->className(),
                qUtf8Printable(root->objectName()), int(components.size()), int(gTranslations.size()));
    // The count is logged even for English, before this return.
    if (gCurrentLanguage == QLatin1String("en"))
        return;
    for (int i = 0; i < int(components.size()); ++i) {
        const TranslatedItem& c = components[i];
        try {
            const QString text = TextOf(c);
            if (!text.isEmpty()) {
                // The lookup goes by the recorded English, not the shown text, so a control
                // already translated into one language moves straight to another.
                const auto entry = gTranslations.constFind(RecordText(gRecordedTexts, c, i, text));
                if (entry != gTranslations.constEnd() && *entry != text)
                    SetTextOf(c, *entry);
            }
            // Hints marked literal are neither recorded nor changed.
            if (QWidget* control = ControlOf(c); control && !HasLiteralHint(control)) {
                const QString hint = control->toolTip();
                if (!hint.isEmpty()) {
                    const QString shown = TranslateHint(RecordText(gRecordedHints, c, i, hint));
                    if (shown != hint)
                        control->setToolTip(shown);
                }
            }
        } catch (const std::exception& e) {
            DebugLogError(QStringLiteral("TranslateComponent(") + root->objectName() + QLatin1Char(')'), e);
            // The error is logged with the root's name and passed on to the caller.
            throw;
        }
    }
}

// Runs in any language; the records are kept, so a later TranslateComponent translates from them
// again.
void RevertComponent(QObject* root)
{
    if (!root)
        return;
    const std::vector<TranslatedItem> components = ComponentsOf(root);
    DebugLogFmt("RevertComponent %s '%s': %d components", root->metaObject()->className(),
                qUtf8Printable(root->objectName()), int(components.size()));
    for (int i = 0; i < int(components.size()); ++i) {
        const TranslatedItem& c = components[i];
        try {
            const void* key = KeyOf(c);
            const auto text = gRecordedTexts.constFind(key);
            if (text != gRecordedTexts.constEnd()) {
                const QObject* const* object = std::get_if<QObject*>(&c);
                DebugLogFmt("  [%d] %s %s: '%s'", i, ClassNameOf(c),
                            object ? qUtf8Printable((*object)->objectName()) : "", qUtf8Printable(*text));
                SetTextOf(c, *text);
            }
            if (QWidget* control = ControlOf(c)) {
                const auto hint = gRecordedHints.constFind(key);
                if (hint != gRecordedHints.constEnd())
                    control->setToolTip(*hint);
            }
        } catch (const std::exception& e) {
            DebugLogError(QStringLiteral("RevertComponent(") + root->objectName() + QLatin1Char(')'), e);
            throw;
        }
    }
}

// Only drops records; the shown texts stay as they are.
void ForgetComponent(QObject* root)
{
    if (!root)
        return;
    for (const TranslatedItem& c : ComponentsOf(root))
        DropRecords(KeyOf(c));
    DropRecords(root);
}

bool TextFits(const QString& text, const QFont& font, qreal maxWidth, qreal maxHeight, bool wordWrap)
{
    const QFontMetricsF metrics(font);
    // Without wrapping the box is wide enough for any single line and height is not checked; width
    // always gets one pixel of slack.
    const QRectF box(0, 0, wordWrap ? maxWidth : 1e6, 1000);
    const QRectF laid = metrics.boundingRect(box, wordWrap ? int(Qt::TextWordWrap) : 0, text);
    if (!wordWrap)
        return maxWidth + 1 >= laid.width();
    return maxWidth + 1 >= laid.width() && maxHeight >= laid.height();
}

void AutoFitControlText(QWidget* control)
{
    if (!control)
        return;
    const QString caption = GetComponentText(control);
    if (caption.isEmpty())
        return;
    control->ensurePolished();

    qreal available = 0;
    // The size before the first fit, kept in design units so that every
    // fit starts from it at the interface size of the moment (0 until the
    // first fit).
    const qreal scale = WidgetScale(control);
    // Stored size is divided by scale, e.g. 12 px at scale 1.5 is kept as 8 and read back as 16 at
    // scale 2.
    qreal base = control->property("TagFloat").toReal() * scale;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label of more than two lines is left alone; measured against
        // its unshrunk size, so that a label once shrunk still gets its
        // size back for a shorter caption.
        const qreal size = base > 0 ? base : FontSizeOf(label, label->font());
        // Labels taller than two lines of the unshrunk size are left as they are.
        if (IsAutoSizeLabel(label) || label->height() > 2 * size)
            return;
        available = label->width() - 2;
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)
               || !qobject_cast<QAbstractButton*>(control)) {
        // Check boxes, radio buttons and non-button controls such as expanders keep 26 px free.
        available = control->width() - 26; // room for a check mark or an arrow
    } else {
        available = control->width() - 8;
        if (auto* icon = qobject_cast<IconButton*>(control))
            available -= icon->iconPixelSize() + 7; // the icon left of the caption
    }
    if (available <= 0)
        return;
    const qreal height = control->height() - 4;

    // The first fit stores the size; later fits restore it before measuring, so a shorter caption
    // regains the full size.
    if (base == 0) {
        base = FontSizeOf(control, control->font());
        control->setProperty("TagFloat", base / scale);
    } else if (FontSizeOf(control, control->font()) != base) {
        SetFontSize(control, base);
    }
    const QString shown = ShownCaption(control, caption);
    if (TextFits(shown, control->font(), available, height, false))
        return;

    // A button breaks its caption into centred lines before it shrinks.
    const bool wraps = SetCaptionWrapped(qobject_cast<QAbstractButton*>(control));
    qreal size = base;
    // Steps down 0.5 at a time, e.g. 12, 11.5, 11; it stops at the smallest size even if the
    // caption still does not fit.
    while (size > kSmallestFontSize * scale) {
        if (TextFits(shown, control->font(), available, height, wraps))
            return;
        size -= 0.5;
        SetFontSize(control, size);
    }
}

void AutoFitTexts(QObject* root)
{
    // Only labels, buttons and expanders are fitted.
    for (const TranslatedItem& c : ComponentsOf(root)) {
        QWidget* control = ControlOf(c);
        if (control && IsTextControl(control))
            AutoFitControlText(control);
    }
}

} // namespace pq
