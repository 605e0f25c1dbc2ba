// The print window: opening and closing with Ctrl+P's command, its
// preview, and printing to a PDF file, the same page as pq-edit's.
#include "app/interface_languages.h"
#include "app/main_window.h"
#include "engine/runtime/effect_runtime.h"
#include "gfx/codec.h"
#include "image_compare.h"
#include "platform/ui_bridge.h"
#include "workspace/document_actions.h"
#include "ui/dictionary.h"
#include "workspace/print_window.h"
#include "ui/widgets/icon_button.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "event_loop.h"

namespace {

using testimg::Premul;
using testloop::ProcessUntil;

// Fixture that builds a fresh main window for each test on the Qt UI bridge and routes every
// message box into messages, so a test can assert that no message, or exactly one, was shown.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bridge is installed before the window is built and cleared in TearDown only after
        // the window is destroyed, so the window never outlives the bridge it talks to.
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->dialogs().showMessage = [this](const QString& text) { messages << text; };
        window->show();
        // Tests may only start once the window reports initialized; the ASSERT in SetUp ends the
        // test if that never happens within ProcessUntil's wait.
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
    }

    void TearDown() override
    {
        window.reset();
        platform::SetUiBridge(nullptr);
        // Translations and the current language are global, so they are reset here; otherwise a
        // test that switches to German would leave the next test in German.
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
    }

    pq::PrintWindow& print() { return window->printWindow(); }

    std::unique_ptr<pq::MainWindow> window;
    QStringList messages;
};

// The print command toggles the print window, so running it on an open window closes it, and a
// non-negative runningEffect blocks opening.
TEST_F(Printing, OpensOnlyWithAResultAndWhenIdle)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(8, 8, Premul(1, 1, 1)), 100);
    // Any running effect index other than -1 marks the document busy; -1, set below, means idle.
    window->document().runningEffect = 300;
    window->commands().run(QStringLiteral("print"));
    EXPECT_FALSE(print().isVisible()) << "not while an effect runs";
    window->document().runningEffect = -1;
    window->commands().run(QStringLiteral("print"));
    EXPECT_TRUE(print().isVisible());
    EXPECT_EQ(print().scaleModeBox->count(), 3);
    EXPECT_EQ(print().scaleModeBox->itemText(2), QStringLiteral("Original Size"));
    // The image DPI only matters in the third scale mode, "Original Size" at index 2, so the box
    // is enabled only while that mode is chosen.
    EXPECT_FALSE(print().imageDpiBox->isEnabled());
    print().scaleModeBox->setCurrentIndex(2);
    EXPECT_TRUE(print().imageDpiBox->isEnabled());
    // A second run closes the window; because the same print window object is shown again, the
    // chosen mode survives the reopen.
    window->commands().run(QStringLiteral("print"));
    EXPECT_FALSE(print().isVisible());
    window->commands().run(QStringLiteral("print"));
    EXPECT_EQ(print().scaleModeBox->currentIndex(), 2) << "the mode is kept";
}

TEST_F(Printing, PreviewShowsThePageAndOrientationSwapsIt)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(400, 300, Premul(200, 0, 0)), 100);
    // With no installed printers the PDF entry is the only printer, so the preview shows the PDF
    // page.
    print().installedPrinters = [] { return QStringList(); };
    window->commands().run(QStringLiteral("print"));
    ASSERT_TRUE(print().printsToPdf());
    // Fit trace for the comment below: 283 / 297 ≈ 0.95 is smaller than 269 / 210 ≈ 1.28, so
    // height binds and the page is about 200 wide and 283 high. Column 154 is the middle of the
    // 309-wide preview.
    const QImage portrait = print().renderPreview(QSize(309, 323));
    // A4 portrait: 269 / 210 vs 283 / 297, the page is 283 high.
    EXPECT_EQ(portrait.pixel(154, 30), qRgb(255, 255, 255)) << "page above the image";
    // Row 161 is about half of 323, so the centred 400x300 image covers the preview's middle
    // pixel.
    EXPECT_EQ(portrait.pixel(154, 161), qRgb(200, 0, 0)) << "the image in the middle";
    print().setLandscape(true);
    EXPECT_TRUE(window->document().printLandscape);
    const QImage landscape = print().renderPreview(QSize(309, 323));
    // In landscape the width binds: 269 * 210 / 297 ≈ 190 high, which leaves about 66 px above the
    // page. Row 30 is therefore outside the page, where the preview is not opaque.
    EXPECT_NE(qAlpha(landscape.pixel(154, 30)), 255) << "a landscape page leaves the top free";
}

// A PDF file with its creation time blanked: the rest of two files of the
// same page is the same, byte for byte.
QByteArray PdfWithoutDate(const QString& path)
{
    // An unreadable file gives an empty array, which then fails the caller's "%PDF" check rather
    // than comparing equal to another failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    static const QRegularExpression kDate(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    // Latin-1 maps each byte to one QChar, so match offsets are byte offsets. Blanking with the
    // same number of spaces keeps every later byte at its offset. Only the first match is blanked.
    const QRegularExpressionMatch date = kDate.match(QString::fromLatin1(bytes));
    if (date.hasMatch())
        bytes.replace(date.capturedStart(), date.capturedLength(), QByteArray(date.capturedLength(), ' '));
    return bytes;
}

// Runs pq-edit from the test binary's own directory and returns its exit code. It returns -1 if
// the tool does not finish within 60 s or fails to start, and -2 if it crashes, so neither case
// can pass as exit code 0.
int EditTool(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pq-edit"), args);
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST_F(Printing, WithoutAPrinterThePdfFileIsThePrinter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    // The photo goes to a PNG file and is decoded back, so the window and pq-edit both print the
    // same decoded pixels from photo.png.
    ASSERT_TRUE(gfx::EncodeToFile(testimg::MakeNoise(90, 60, 5), photo, gfx::ImageFormat::Png, 80));
    ASSERT_TRUE(window->documentActions().showAsNewDocument(gfx::DecodeFile(photo), 100));
    print().installedPrinters = [] { return QStringList(); };
    window->commands().run(QStringLiteral("print"));
    ASSERT_EQ(print().printerBox->count(), 1);
    EXPECT_EQ(print().printerBox->currentText(), QString::fromLatin1(pq::PrintWindow::kPdfPrinterName));
    EXPECT_TRUE(print().printsToPdf());

    struct Case {
        bool landscape;
        int mode;
        int dpi;
        int margin;
        QStringList editArgs;
    };
    // Each case pairs the window's settings with the pq-edit arguments expected to give the
    // identical PDF. Per these arguments, mode index 1 is "stretch" and 2 is "original", and the
    // empty first case uses pq-edit's defaults.
    const Case cases[] = {
        {false, 0, 300, 10, {}},
        {true, 2, 150, 0, {"--landscape", "--mode", "original", "--image-dpi", "150", "--margin", "0"}},
        {false, 1, 300, 25, {"--mode", "stretch", "--margin", "25"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Printing closes the window, so one run normally reopens it; if the window was still
        // open, that run closes it and the second reopens it.
        window->commands().run(QStringLiteral("print"));
        if (!print().isVisible())
            window->commands().run(QStringLiteral("print"));
        print().setLandscape(c.landscape);
        print().scaleModeBox->setCurrentIndex(c.mode);
        print().imageDpiBox->setValue(c.dpi);
        print().marginBox->setValue(c.margin);
        const QString fromWindow = dir.filePath(QStringLiteral("window%1.pdf").arg(n));
        const QString fromTool = dir.filePath(QStringLiteral("tool%1.pdf").arg(n++));
        // The save dialog is replaced so it answers with this case's window path, checking that
        // the filter offers PDF files.
        window->dialogs().saveDataFile = [&](const QString&, const QString& filter, const QString&) {
            EXPECT_TRUE(filter.contains(QStringLiteral("*.pdf")));
            return fromWindow;
        };
        print().print();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        // The tool gets the case's options, then the input photo, the output file and the "print"
        // command.
        ASSERT_EQ(EditTool(QStringList(c.editArgs) << photo << fromTool << QStringLiteral("print")), 0);
        const QByteArray a = PdfWithoutDate(fromWindow);
        ASSERT_TRUE(a.startsWith("%PDF")) << "the window wrote its page";
        // n has already been incremented, so the message counts cases from 1.
        EXPECT_TRUE(a == PdfWithoutDate(fromTool)) << "case " << n;
        // After printing, no file with ".part" appended to the output name may be left next to the
        // PDF.
        EXPECT_FALSE(QFileInfo::exists(fromWindow + QStringLiteral(".part")));
    }
}

TEST_F(Printing, CancellingTheFileNamePrintsNothing)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(40, 30, Premul(200, 0, 0)), 100);
    print().installedPrinters = [] { return QStringList(); };
    window->commands().run(QStringLiteral("print"));
    // An empty file name is how the stubbed save dialog reports a cancel.
    window->dialogs().saveDataFile = [](const QString&, const QString&, const QString&) { return QString(); };
    print().print();
    // The window closes even though nothing was printed, and no message is shown.
    EXPECT_FALSE(print().isVisible());
    EXPECT_TRUE(messages.isEmpty());
    // The system's printer setup has nothing to set up.
    print().setupButton->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("No printer is installed."));
}

TEST_F(Printing, InstalledPrintersComeFirstAndThePdfFileLast)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(40, 30, Premul(200, 0, 0)), 100);
    print().installedPrinters = [] { return QStringList{QStringLiteral("Office"), QStringLiteral("Hall")}; };
    window->commands().run(QStringLiteral("print"));
    ASSERT_EQ(print().printerBox->count(), 3);
    EXPECT_EQ(print().printerBox->itemText(0), QStringLiteral("Office"));
    EXPECT_EQ(print().printerBox->itemText(2), QString::fromLatin1(pq::PrintWindow::kPdfPrinterName));
    // The initial selection is the first installed printer, not the PDF entry.
    EXPECT_FALSE(print().printsToPdf()) << "an installed printer is taken first";
    print().printerBox->setCurrentIndex(2);
    EXPECT_TRUE(print().printsToPdf());
    print().printerBox->setCurrentIndex(1);
    EXPECT_FALSE(print().printsToPdf());
}

TEST_F(Printing, ThePdfPrinterAndTheMessagesSpeakTheInterfaceLanguage)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(40, 30, Premul(200, 0, 0)), 100);
    print().installedPrinters = [] { return QStringList{QStringLiteral("Office")}; };
    // The language is switched before the window opens, so the PDF entry is created already in
    // French.
    window->languages().switchLanguage(QStringLiteral("fr"));
    window->commands().run(QStringLiteral("print"));
    ASSERT_EQ(print().printerBox->count(), 2);
    EXPECT_EQ(print().printerBox->itemText(1), QStringLiteral("Fichier PDF"));
    // A switch while the window is open relabels the entry, not the printer.
    window->languages().switchLanguage(QStringLiteral("pl"));
    EXPECT_EQ(print().printerBox->itemText(0), QStringLiteral("Office"));
    EXPECT_EQ(print().printerBox->itemText(1), QStringLiteral("Drukuj do PDF"));
    window->languages().switchLanguage(QStringLiteral("en"));
    EXPECT_EQ(print().printerBox->itemText(1), QString::fromLatin1(pq::PrintWindow::kPdfPrinterName));
    // This run closes the window so that the stub below is read again on the next open.
    window->commands().run(QStringLiteral("print"));

    print().installedPrinters = [] { return QStringList(); };
    window->languages().switchLanguage(QStringLiteral("de"));
    window->commands().run(QStringLiteral("print"));
    print().setupButton->click();
    // Exactly one message means none was shown during the earlier language switches.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Es ist kein Drucker installiert."));
}

TEST_F(Printing, TheCloseButtonIsTheOneThePanelsUse)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(40, 30, Premul(200, 0, 0)), 100);
    window->commands().run(QStringLiteral("print"));
    ASSERT_TRUE(print().isVisible());
    EXPECT_EQ(print().closeButton->size(), QSize(26, 26));
    // The cross is drawn across the button, not a sliver of it.
    const QImage look = print().closeButton->grab().toImage();
    // Counts pixels that are both bright and mostly opaque; more than 20 of them shows the cross
    // spans the 26x26 button.
    int inked = 0;
    for (int y = 0; y < look.height(); ++y)
        for (int x = 0; x < look.width(); ++x)
            inked += qGray(look.pixel(x, y)) > 160 && qAlpha(look.pixel(x, y)) > 128;
    EXPECT_GT(inked, 20);
    print().closeButton->click();
    EXPECT_FALSE(print().isVisible());
}

// Esc closes the window, from its controls too.
TEST_F(Printing, EscClosesIt)
{
    window->documentActions().showAsNewDocument(testimg::MakeSolid(8, 8, Premul(1, 1, 1)), 100);
    window->commands().run(QStringLiteral("print"));
    ASSERT_TRUE(print().isVisible());
    // Focus is put on a child control so the Escape key reaches the spin box first, not the window
    // itself.
    print().marginBox->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(print().isVisible());
}

} // namespace
