/*
 * Lets the user pick a colour lookup table and shows the source photo mapped through it. The table
 * can be an embedded one, one imported from an archive, or a file on disk. initialize fills the
 * list and settles the current choice, and chooseItem turns a picked item into table bytes through
 * its item roles. showCurrent then restarts a single-shot timer whose timeout runs updatePreview,
 * which parses the bytes and maps the thumbnail on a helper thread. Imported tables go into one
 * list for the whole process, so later panels list them too. select and cancel both pass through
 * finish, so only the first of them emits.
 */
#include "panels/lut_selector.h"

#include "engine/lut/lut_choice.h"
#include "engine/lut/lut_mapper.h"
#include "ui/widgets/panel_close_button.h"
#include "panels/selector_style.h"
#include "platform/thread_start.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/toolkit_dialogs.h"
#include "ui/translate.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace pq {

namespace {

// Item roles: a disk file's path; an imported table's bytes.
constexpr int kPathRole = Qt::UserRole;
// An item with neither role is an embedded table, read by its name.
constexpr int kBytesRole = Qt::UserRole + 1;

// A function-local static: one list for the whole process, created on first use. Only addPicked
// appends to it, from the queued callback on the application thread. The worker in loadFromDisk
// gets a copy instead.
std::vector<NamedLUT>& ZipLUTList()
{
    static std::vector<NamedLUT> list;
    return list;
}

// Runs work on a thread of its own, or here when none can start; the work
// hands its result back by a queued call either way.
void RunAside(std::function<void()> work)
{
    // Detaching lets the thread own its copy of work; results come back only through the queued
    // calls that work makes, so no caller waits on it.
    try {
        platform::StartHelperThread(work).detach();
    } catch (const std::system_error&) {
        // Run inline when the thread cannot start. The work's queued call still waits for the
        // event loop, so the result arrives in the same order as from a thread.
        work();
    }
}

// Several existing files may be picked. The filter string's ";;"-separated parts become the
// dialog's name filters.
QStringList DefaultOpenFiles(QWidget* parent, const QString& title, const QString& filter)
{
    return RunFileDialog(parent, title, QString(), [&](QFileDialog& dialog) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
        dialog.setDefaultSuffix(QStringLiteral("cube"));
    });
}

} // namespace

// Names come out in import order; the list is empty until some archive has been imported.
QStringList ImportedLUTNames()
{
    QStringList names;
    for (const NamedLUT& lut : ZipLUTList())
        names << lut.name;
    return names;
}

// Every child is placed at fixed coordinates inside the fixed 990x690 size, so moving one means
// checking its neighbours.
LUTSelector::LUTSelector(QWidget* parent) : QWidget(parent), previewTimer_(this)
{
    setObjectName(QStringLiteral("lutSelector"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(990, 690);
    setStyleSheet(QStringLiteral(
        "#lutSelector { background: #111827; border-radius: 15px; }"
        "QLabel { color: #FFFFFF; background: transparent; }"
        "#titleLabel { color: #D5D5D5; }"
        "#lutListGround, #lutPreviewGround { background: #1E2A3C; border-radius: 8px; }"
        "QListWidget { background: transparent; border: none; color: #FFFFFF; outline: none; }"
        "QListWidget::item { height: 30px; padding-left: 10px; border-radius: 6px; }"
        "QListWidget::item:hover { background: #263045; }"
        "QListWidget::item:selected { background: #2563EB; color: #FFFFFF; }"));
    // The name's blue-grey reads on the dark ground only; the light theme
    // keeps it dark enough to stand out from its pale ground.
    const QString currentLUTColor = gThemeMode == ThemeMode::Light ? QStringLiteral("#4A5A70") : QStringLiteral("#9AB0CC");

    closeButton = new PanelCloseButton(this);
    closeButton->move(952, 12);
    titleLabel = new QLabel(QStringLiteral("Select LUT"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(InterfaceFont(18, QFont::DemiBold));
    titleLabel->setGeometry(60, 14, 870, 32);
    listCaption = MakeSelectorLabel(QStringLiteral("Embedded LUTs:"), this, "listCaption", QRect(20, 48, 360, 22));

    auto* listGround = new QWidget(this);
    listGround->setObjectName(QStringLiteral("lutListGround"));
    listGround->setAttribute(Qt::WA_StyledBackground);
    listGround->setGeometry(20, 75, 360, 510);
    lutList = new QListWidget(listGround);
    lutList->setObjectName(QStringLiteral("lutList"));
    lutList->setFont(InterfaceFont(13));
    lutList->setCursor(Qt::PointingHandCursor);
    lutList->setGeometry(listGround->rect().adjusted(6, 6, -6, -6));
    lutList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loadFromDiskButton = MakeSelectorButton(QStringLiteral("Load from disk..."), this, "loadFromDiskButton",
                                            QRect(20, 620, 360, 40), "ghost");

    previewCaption = MakeSelectorLabel(QStringLiteral("Preview:"), this, "previewCaption", QRect(400, 48, 564, 22));
    auto* previewGround = new QWidget(this);
    previewGround->setObjectName(QStringLiteral("lutPreviewGround"));
    previewGround->setAttribute(Qt::WA_StyledBackground);
    previewGround->setGeometry(400, 75, 564, 510);
    preview = new LUTPreview(previewGround);
    preview->setGeometry(previewGround->rect());
    currentLUTLabel = MakeSelectorLabel(QString(), this, "currentLUTLabel", QRect(400, 595, 564, 22));
    currentLUTLabel->setAlignment(Qt::AlignCenter);
    currentLUTLabel->setStyleSheet(QStringLiteral("color: %1;").arg(currentLUTColor));
    currentLUTLabel->setTextFormat(Qt::PlainText);
    currentLUTLabel->setFont(InterfaceFont(13, QFont::Medium));
    cancelButton = MakeSelectorButton(QStringLiteral("Cancel"), this, "cancelButton", QRect(664, 620, 140, 40), "ghost");
    selectButton = MakeSelectorButton(QStringLiteral("Select"), this, "selectButton", QRect(824, 620, 140, 40),
                                      "primary");

    // Each showCurrent restarts this single-shot timer. Stepping quickly through the list
    // therefore maps only the last choice, kPreviewDelayMs after the last step.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, &LUTSelector::updatePreview);

    // A replaceable member; loadFromDisk treats an empty function as picking no files.
    getOpenFileNames = [this](const QString& title, const QString& filter) {
        return DefaultOpenFiles(window(), title, filter);
    };
    // clear and setCurrentItem inside initialize fire this signal; initializing_ keeps chooseItem
    // out so initialize can set the chosen state itself.
    connect(lutList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!initializing_)
            chooseItem(item);
    });
    connect(loadFromDiskButton, &QPushButton::clicked, this, &LUTSelector::loadFromDisk);
    connect(cancelButton, &QPushButton::clicked, this, &LUTSelector::cancel);
    connect(closeButton, &QAbstractButton::clicked, this, &LUTSelector::cancel);
    connect(selectButton, &QPushButton::clicked, this, &LUTSelector::select);

    // Enter and Esc reach the panel before the focused control.
    installEventFilter(this);
    // findChildren runs once here, so a child created later gets no filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

QListWidgetItem* LUTSelector::addItem(const QString& text)
{
    auto* item = new QListWidgetItem(text, lutList);
    return item;
}

// Embedded names are listed first, then imported tables with their bytes attached, so a name found
// in both matches the embedded item. A current name found in neither highlights item 0. If bytes
// were given, the label still shows the given name; for example, name "X" with data keeps "X" and
// its bytes while item 0 is highlighted.
void LUTSelector::initialize(const QString& currentLUTName, const QByteArray& currentLUTData,
                             const QString& currentFilePath)
{
    initializing_ = true;
    // clear frees the items; resetting first keeps a new item at a freed address from being taken
    // for the applied one.
    lastAppliedItem_ = nullptr;
    lutList->clear();
    for (const QString& name : EmbeddedLUTNames())
        addItem(name);
    for (const NamedLUT& lut : ZipLUTList())
        addItem(lut.name)->setData(kBytesRole, lut.data);

    selectedLUTName = currentLUTName;
    selectedLUTData = currentLUTData;
    selectedFilePath = currentFilePath;
    if (selectedLUTData.isEmpty() && !selectedFilePath.isEmpty() && QFileInfo::exists(selectedFilePath))
        selectedLUTData = ReadLUTFileBytes(selectedFilePath);

    QListWidgetItem* selected = nullptr;
    for (int i = 0; i < lutList->count() && !selected; ++i)
        if (lutList->item(i)->text() == selectedLUTName)
            selected = lutList->item(i);
    if (!selected && lutList->count() > 0)
        selected = lutList->item(0);
    if (selected)
        lutList->setCurrentItem(selected);
    // The highlighted item supplies the name and bytes only when neither the caller nor the file
    // gave any.
    if (selectedLUTData.isEmpty() && selected) {
        selectedLUTName = selected->text();
        const QVariant bytes = selected->data(kBytesRole);
        selectedLUTData = bytes.isValid() ? bytes.toByteArray() : ReadEmbeddedLUT(selectedLUTName);
    }
    // A later currentItemChanged for this same item is then ignored by chooseItem.
    lastAppliedItem_ = selected;
    showCurrent();
    initializing_ = false;
}

// Bytes win over a path, and a path wins over an embedded name. The path is kept only for disk
// items, which decides what select emits. Choosing the already applied item again does nothing, so
// nothing is re-read.
void LUTSelector::chooseItem(QListWidgetItem* item)
{
    if (!item || item == lastAppliedItem_)
        return;
    lastAppliedItem_ = item;
    selectedLUTName = item->text();
    const QVariant bytes = item->data(kBytesRole);
    const QString path = item->data(kPathRole).toString();
    if (bytes.isValid()) {
        selectedLUTData = bytes.toByteArray();
        selectedFilePath.clear();
    } else if (!path.isEmpty()) {
        selectedFilePath = path;
        // A disk file is read again each time its item is chosen anew.
        selectedLUTData = ReadLUTFileBytes(path);
    } else {
        selectedFilePath.clear();
        selectedLUTData = ReadEmbeddedLUT(selectedLUTName);
    }
    showCurrent();
}

// loading_ blocks a second load while a worker runs.
void LUTSelector::loadFromDisk()
{
    if (loading_)
        return;
    const QStringList files =
        getOpenFileNames ? getOpenFileNames(Translate(QStringLiteral("Select LUT File (.cube)")),
                                              QStringLiteral("LUT Files (*.cube *.zip);;All Files (*)"))
                          : QStringList();
    // Also taken when no file was picked: none_of on an empty list is true, so diskFilesLoaded is
    // emitted with nothing added.
    if (std::none_of(files.begin(), files.end(), IsZipFileName)) {
        addPicked(PickLUTFiles(files, {}));
        emit diskFilesLoaded();
        return;
    }
    // Archives may be large: they are read on a worker, and the items are
    // added back here. The copy of the list shares its bytes.
    loading_ = true;
    loadFromDiskButton->setEnabled(false);
    QPointer<LUTSelector> self(this);
    // The init-capture copies the shared list by value, so the worker never touches the list
    // itself.
    RunAside([self, files, imported = ZipLUTList()]() {
        auto picked = std::make_shared<std::vector<PickedLUT>>(PickLUTFiles(files, imported));
        // Queued on qApp, the lambda runs on the application thread at a later event-loop pass. If
        // the panel died meanwhile, self is null and the picked tables are dropped, so none reach
        // the shared list.
        QMetaObject::invokeMethod(
            qApp,
            [self, picked] {
                if (!self)
                    return;
                self->loading_ = false;
                self->loadFromDiskButton->setEnabled(true);
                self->addPicked(*picked);
                emit self->diskFilesLoaded();
            },
            Qt::QueuedConnection);
    });
}

// Entries with a path become disk items and stay out of the shared list. Entries without a path
// are imported tables, skipped when their case-folded name is already known from the list or from
// earlier in this batch. For example, with "Film" imported earlier, "film" adds no item and
// selects nothing. The last added item becomes current and is applied through currentItemChanged.
void LUTSelector::addPicked(const std::vector<PickedLUT>& picked)
{
    std::vector<NamedLUT>& imported = ZipLUTList();
    QSet<QString> known;
    for (const NamedLUT& lut : imported)
        known.insert(lut.name.toCaseFolded());
    QListWidgetItem* last = nullptr;
    for (const PickedLUT& lut : picked) {
        if (!lut.path.isEmpty()) {
            last = addItem(lut.name);
            last->setData(kPathRole, lut.path);
            continue;
        }
        // Another panel may have imported the same name meanwhile.
        if (known.contains(lut.name.toCaseFolded()))
            continue;
        known.insert(lut.name.toCaseFolded());
        imported.push_back({lut.name, lut.data});
        last = addItem(lut.name);
        last->setData(kBytesRole, lut.data);
    }
    if (last)
        lutList->setCurrentItem(last);
}

// One-shot guard shared by select and cancel; it also stops a pending preview.
bool LUTSelector::finish()
{
    if (finished_)
        return false;
    finished_ = true;
    previewTimer_.stop();
    return true;
}

void LUTSelector::select()
{
    if (!finish())
        return;
    // With a file path set, receivers get the path and empty bytes; embedded and imported choices
    // send their bytes with an empty path.
    emit lutApplied(selectedLUTName, selectedFilePath.isEmpty() ? selectedLUTData : QByteArray(), selectedFilePath);
    emit closeRequested();
}

void LUTSelector::cancel()
{
    if (finish())
        emit closeRequested();
}

// Installed on the panel and on every child present at construction, so it sees key presses aimed
// at any of them.
bool LUTSelector::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a focused button presses that button (Cancel, Load from
    // disk...); elsewhere in the panel it selects. Esc cancels everywhere.
    if (auto* button = qobject_cast<QAbstractButton*>(watched); button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button->click();
            return true;
        }
    }
    // Any other key, and any event that is not a key press, passes on unchanged.
    if (HandleSelectorKeys(event, [this] { cancel(); }, [this] { select(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// currentLUTLabel uses plain text, so a table name with markup shows literally.
void LUTSelector::showCurrent()
{
    currentLUTLabel->setText(selectedLUTName);
    previewTimer_.start();
}

// The preview is not remapped here; the new thumbnail is used at the next updatePreview.
void LUTSelector::setSourcePhoto(const gfx::Image& photo)
{
    preview->setThumbnail(MakeLUTThumbnail(photo));
}

// Stopping the timer covers direct calls while a timeout is still pending. Bytes are parsed only
// when there are both a thumbnail and bytes.
void LUTSelector::updatePreview()
{
    previewTimer_.stop();
    const gfx::Image thumbnail = preview->thumbnail();
    std::shared_ptr<const CubeLUT> table;
    if (!thumbnail.isNull() && !selectedLUTData.isEmpty())
        table = parseCache_.parse(selectedLUTData);
    // Bumped before the invalid-table branch as well. For example, after choosing A (generation 1,
    // worker running), then a broken file (generation 2, preview cleared), A's late result fails
    // the 1 != 2 check and is not shown.
    const int generation = ++previewGeneration_;
    if (!table || !table->valid()) {
        preview->setPreview({});
        emit previewShown();
        return;
    }
    // Mapped on a thread of its own; the result comes back only to the panel
    // that asked, and only when it is still the latest.
    ++previewsInFlight_;
    QPointer<LUTSelector> self(this);
    // The shared_ptr copy keeps the parsed table alive for the worker, whatever later happens in
    // parseCache_.
    RunAside([self, generation, thumbnail, table] {
        auto mapped = std::make_shared<gfx::Image>(MapLUTToImage(thumbnail, *table, 100));
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, mapped] {
                if (!self)
                    return;
                --self->previewsInFlight_;
                if (self->previewGeneration_ != generation)
                    return;
                self->preview->setPreview(*mapped);
                emit self->previewShown();
            },
            Qt::QueuedConnection);
    });
}

} // namespace pq
