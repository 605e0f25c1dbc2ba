#pragma once

#include <QWidget>

namespace pq {

// workspaceLayout: the workspace's clipping layer. The viewport fills it, the drop
// zone sits in its centre and the gallery strip along its bottom edge with
// its tab at the right. The drop zone and the boxes are laid out smaller
// than the interface size when the workspace is too small for them.
class WorkspaceLayout : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceLayout(QWidget* parent = nullptr);

    void setViewport(QWidget* viewport) { viewport_ = viewport; relayout(); }
    void setDropZone(QWidget* dropZone) { dropZone_ = dropZone; relayout(); }
    void setGalleryStrip(QWidget* strip, QWidget* toggle);
    // Boxes shown centred over the workspace (update notice, donation box...);
    // they lie on the window's frame, so that a box wider than a narrow
    // workspace reaches over the panels beside it.
    void addCentredBox(QWidget* box);

    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCentred();
    // Once the events are served (never inside a rescale of the window):
    // each centred part at the largest scale up to the interface size at
    // which it fits.
    void queueFit();
    void fitCentred();

    QWidget* viewport_ = nullptr;
    QWidget* dropZone_ = nullptr;
    QWidget* strip_ = nullptr;
    QWidget* toggle_ = nullptr;
    QList<QWidget*> centred_;
    bool fitQueued_ = false;
};

} // namespace pq
