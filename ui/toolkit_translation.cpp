#include "ui/toolkit_translation.h"

#include "ui/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <utility>

namespace pq {

QStringList ToolkitCatalogueNames(const QString& code)
{
    if (code.isEmpty() || code == QLatin1String("en"))
        return {};
    // Our Chinese is simplified and our Portuguese Brazilian; Qt names
    // those catalogues by country.
    QStringList variants;
    if (code == QLatin1String("zh"))
        variants = {QStringLiteral("zh_CN")};
    else if (code == QLatin1String("pt"))
        variants = {QStringLiteral("pt_BR"), QStringLiteral("pt_PT")};
    variants << code;
    QStringList names;
    for (const QString& variant : std::as_const(variants))
        names << QStringLiteral("qtbase_") + variant;
    return names;
}

ToolkitTranslation::ToolkitTranslation() : ToolkitTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath)) {}

ToolkitTranslation::ToolkitTranslation(QString folder) : folder_(std::move(folder)) {}

// The translator removes itself from the application as it goes.
ToolkitTranslation::~ToolkitTranslation() = default;

bool ToolkitTranslation::apply(const QString& code)
{
    translator_.reset();
    catalogue_.clear();
    const QDir folder(folder_);
    for (const QString& name : ToolkitCatalogueNames(code)) {
        // The full name: QTranslator would otherwise fall back to shorter
        // names of other languages' files.
        const QString path = folder.filePath(name + QStringLiteral(".qm"));
        if (!QFileInfo::exists(path))
            continue;
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(path)) {
            DebugLog(QStringLiteral("Toolkit catalogue unreadable: ") + path);
            continue;
        }
        if (!QCoreApplication::installTranslator(translator.get()))
            return false;
        translator_ = std::move(translator);
        catalogue_ = name;
        return true;
    }
    if (!code.isEmpty() && code != QLatin1String("en"))
        DebugLog(QStringLiteral("No toolkit catalogue for %1 in %2; its dialogs stay English").arg(code, folder_));
    return false;
}

} // namespace pq
