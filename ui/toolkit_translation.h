#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace pq {

// The catalogues that may hold the toolkit's own texts for an interface
// language, best first: "qtbase_de" for "de", "qtbase_zh_CN" for "zh",
// "qtbase_pt_BR" then "qtbase_pt_PT" for "pt"; none for English.
QStringList ToolkitCatalogueNames(const QString& code);

// The toolkit's own texts (the file dialog's labels, standard buttons, the
// colour and print dialogs) in the interface language, from Qt's
// qtbase_<language>.qm catalogues. The catalogue installed last is removed
// when another language is applied and when this object goes.
class ToolkitTranslation {
public:
    // Catalogues are read from `folder`, Qt's translations folder by default.
    ToolkitTranslation();
    explicit ToolkitTranslation(QString folder);
    ~ToolkitTranslation();
    ToolkitTranslation(const ToolkitTranslation&) = delete;
    ToolkitTranslation& operator=(const ToolkitTranslation&) = delete;

    // Installs the catalogue of `code` in place of the one before. English,
    // or a language without a readable catalogue, leaves the toolkit's
    // English texts. True when a catalogue is installed.
    bool apply(const QString& code);
    // The catalogue in use ("qtbase_de"), empty for the English texts.
    const QString& catalogue() const { return catalogue_; }
    // Where later calls of apply look.
    void setFolder(const QString& folder) { folder_ = folder; }

private:
    QString folder_;
    QString catalogue_;
    std::unique_ptr<QTranslator> translator_;
};

} // namespace pq
