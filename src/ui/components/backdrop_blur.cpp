/*
 * Paints a blurred, round-cornered copy of what the source item shows behind this item. A change
 * of source, size, visibility or look calls refresh, which asks for a grab; grabbed works out the
 * covered area on the GUI thread and sends the pixels to a pool thread, and show takes the result
 * back for updatePaintNode to upload. m_generation ties these steps together: a result from before
 * the latest refresh is dropped, and the previous picture stays until a new one arrives.
 */
#include "ui/components/backdrop_blur.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>

#include <array>
#include <cmath>

namespace {

// The blur runs on a copy this much smaller than the screen's pixels for each
// four pixels of sigma: the work falls with the square of it, and a Gaussian
// that wide hides the lost detail.
constexpr qreal pixelsOfSigmaPerStep = 4;

// The widths of three box blurs whose sum approximates a Gaussian of `sigma`.
std::array<int, 3> boxWidths(qreal sigma)
{
    constexpr int passes = 3;
    // Widths are kept odd so that each box has a centre pixel. For sigma 4 the root is about 8.06,
    // floored to 8 and lowered to 7, with 9 as the upper width; lowerPasses is -48 / -32 = 1.5,
    // rounded to 2, so the widths are 7, 7 and 9.
    int lower = int(std::floor(std::sqrt(12 * sigma * sigma / passes + 1)));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal lowerPasses =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    std::array<int, 3> widths{};
    for (int i = 0; i < passes; ++i)
        widths[i] = i < std::lround(lowerPasses) ? lower : upper;
    return widths;
}

// One box blur of the given half width along the rows or the columns, the edge
// pixels repeated beyond the picture.
void boxPass(QImage &image, int half, bool alongRows)
{
    // Needs four bytes per pixel, since the bits are read as QRgb. One loop serves both
    // directions: "along" steps within a line and "across" from one line to the next.
    const int length = alongRows ? image.width() : image.height();
    const int lines = alongRows ? image.height() : image.width();
    const qsizetype rowStep = image.bytesPerLine() / 4;
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype along = alongRows ? 1 : rowStep;
    const qsizetype across = alongRows ? rowStep : 1;
    const int width = 2 * half + 1;
    // A copy of the line being blurred: the pixels are overwritten on the way, while the window
    // still needs their old values.
    QList<QRgb> line(length);
    for (int l = 0; l < lines; ++l) {
        QRgb *start = pixels + l * across;
        for (int i = 0; i < length; ++i)
            line[i] = start[i * along];
        const auto at = [&](int i) { return line[qBound(0, i, length - 1)]; };
        std::array<int, 4> sum{};
        // Fills the window around pixel 0; positions before the edge count as the first pixel.
        for (int i = -half; i <= half; ++i) {
            const QRgb p = at(i);
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            start[i * along] = qRgba(sum[1] / width, sum[2] / width, sum[3] / width, sum[0] / width);
            // Sliding the window adds one pixel and drops one, so the cost doesn't grow with the
            // width. With half 3, pixel 0 covers -3 to 3; adding 4 and dropping -3 gives -2 to 4
            // for pixel 1.
            const QRgb in = at(i + half + 1);
            const QRgb out = at(i - half);
            sum[0] += qAlpha(in) - qAlpha(out), sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out), sum[3] += qBlue(in) - qBlue(out);
        }
    }
}

void gaussianBlur(QImage &image, qreal sigma)
{
    if (sigma <= 0)
        return;
    // A Gaussian is separable, so row and column passes together give the two-dimensional blur.
    for (int width : boxWidths(sigma)) {
        boxPass(image, width / 2, true);
        boxPass(image, width / 2, false);
    }
}

} // namespace

BackdropBlur::BackdropBlur(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

BackdropBlur::~BackdropBlur() = default;

void BackdropBlur::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    refresh();
}

void BackdropBlur::setSigma(qreal sigma)
{
    if (qFuzzyCompare(m_sigma, sigma))
        return;
    m_sigma = sigma;
    emit sigmaChanged();
    refresh();
}

void BackdropBlur::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    refresh();
}

void BackdropBlur::refresh()
{
    // Counted before the early return, so even a refresh that cannot grab makes a blur still
    // running out of date.
    ++m_generation;
    m_grab.reset();
    if (!m_source || !isVisible() || !window() || width() <= 0 || height() <= 0)
        return;
    // The result is held in a member because it must stay alive until its ready signal.
    m_grab = m_source->grabToImage();
    if (m_grab)
        connect(m_grab.data(), &QQuickItemGrabResult::ready, this, &BackdropBlur::grabbed);
}

void BackdropBlur::grabbed()
{
    const QImage picture = m_grab ? m_grab->image() : QImage();
    m_grab.reset();
    if (picture.isNull() || !m_source || m_source->width() <= 0)
        return;
    // The centre stays put under a popup's opening scale, which turns about it.
    const qreal scale = picture.width() / m_source->width();
    const QPointF centre = mapToItem(m_source, QPointF(width() / 2, height() / 2));
    const QRectF area((centre.x() - width() / 2) * scale, (centre.y() - height() / 2) * scale,
                      width() * scale, height() * scale);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize size = (QSizeF(width(), height()) * ratio).toSize();
    // The blur works on the grab's pixels and so uses its scale; the radius is drawn on the
    // result, which has the window's pixel ratio.
    const qreal sigma = m_sigma * scale;
    const qreal radius = m_radius * ratio;
    const QColor under = window()->color();
    // The answer goes through the application, which outlives this item; the
    // guard is only read back on the GUI thread.
    QThreadPool::globalInstance()->start([guard = QPointer<BackdropBlur>(this), generation = m_generation,
                                          picture, under, area, sigma, size, radius] {
        QImage image = blurredPart(picture, under, area, sigma, size, radius);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, generation, image = std::move(image)] {
                if (guard)
                    guard->show(image, generation);
            },
            Qt::QueuedConnection);
    });
}

void BackdropBlur::show(const QImage &image, int generation)
{
    if (generation != m_generation)
        return;
    m_image = image;
    m_imageChanged = true;
    setReady(!image.isNull());
    update();
}

QImage BackdropBlur::blurredPart(const QImage &picture, const QColor &under, const QRectF &area, qreal sigma,
                                 const QSize &size, qreal radius)
{
    if (picture.isNull() || size.isEmpty() || area.isEmpty())
        return {};
    // Three sigmas around the area are blurred too, so colours just outside it bleed in as they
    // should; the intersection then cuts this at the picture's edge.
    const int margin = int(std::ceil(3 * sigma));
    const QRect taken = area.toAlignedRect().adjusted(-margin, -margin, margin, margin) & picture.rect();
    if (taken.isEmpty())
        return {};
    // For sigma 20 the step is 5: a 320-pixel-wide cut shrinks to 64, and the blur runs with sigma
    // 4. Below sigma 8 the step is 1 and nothing shrinks.
    const qreal step = qMax<qreal>(1, std::floor(sigma / pixelsOfSigmaPerStep));
    // The grab holds only what the items paint: the window's own colour goes under it.
    QImage opaque(taken.size(), QImage::Format_ARGB32_Premultiplied);
    opaque.fill(under);
    QPainter(&opaque).drawImage(QPoint(0, 0), picture, taken);
    QImage small =
        opaque.scaled(qMax(1, qRound(taken.width() / step)), qMax(1, qRound(taken.height() / step)),
                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The real ratios after rounding to whole pixels, which can differ slightly from 1 / step;
    // using them keeps the area in place.
    const qreal across = qreal(small.width()) / taken.width();
    const qreal down = qreal(small.height()) / taken.height();
    gaussianBlur(small, sigma * across);
    // The wanted area within the shrunken picture, without the margin; kept fractional so that
    // nothing shifts by a rounded pixel.
    const QRectF shown((area.x() - taken.x()) * across, (area.y() - taken.y()) * down, area.width() * across,
                       area.height() * down);

    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(outline);
    // Stretches that area over the full result, smoothing as it enlarges; the clip leaves the
    // corners transparent.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), small, shown);
    return result;
}

void BackdropBlur::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

void BackdropBlur::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        followWindow(value.window);
    // A refresh while hidden returns without grabbing, so becoming visible has to start one.
    if (change == ItemVisibleHasChanged && value.boolValue)
        refresh();
}

void BackdropBlur::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        refresh();
}

void BackdropBlur::followWindow(QQuickWindow *window)
{
    // The old window's signals are cut first, so that after a move only the new window triggers a
    // refresh.
    for (const QMetaObject::Connection &connection : m_windowConnections)
        disconnect(connection);
    m_windowConnections.clear();
    if (!window)
        return;
    // Nothing can be grabbed before the window shows.
    m_windowConnections << connect(window, &QWindow::visibleChanged, this, &BackdropBlur::refresh)
                        << connect(window, &QWindow::widthChanged, this, &BackdropBlur::refresh)
                        << connect(window, &QWindow::heightChanged, this, &BackdropBlur::refresh);
}

// Runs while the GUI thread is blocked, as Qt Quick does for this call, so m_image and
// m_imageChanged are read without a lock.
QSGNode *BackdropBlur::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_image.isNull()) {
        delete node;
        m_imageChanged = false;
        return nullptr;
    }
    // A node the scene graph dropped (the item left the window, the graph
    // was rebuilt) comes back without a texture: it is given one again.
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_imageChanged = true;
    }
    // The texture is made only for a new picture or node; other repaints reuse it.
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    // Set on every call: after a resize the old picture is stretched to the new bounds until its
    // replacement is ready.
    node->setRect(boundingRect());
    return node;
}
