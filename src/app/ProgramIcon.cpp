/*
 * Paints one picture at six pixel sizes and gathers the pixmaps in one icon; every measure is a
 * fraction of the side, so the proportions hold at each size.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    // The drop: a circle below, a point above.
    QPainterPath drop;
    drop.moveTo(s * 0.46, s * 0.10);
    drop.cubicTo(s * 0.62, s * 0.34, s * 0.78, s * 0.48, s * 0.78, s * 0.63);
    // The box spans 0.14 to 0.78 across and 0.31 to 0.95 down, so its middle height, 0.63, is
    // where the curve before it ended; -180 sweeps clockwise through the bottom to the left edge,
    // where the next curve starts.
    drop.arcTo(QRectF(s * 0.14, s * 0.31, s * 0.64, s * 0.64), 0, -180);
    drop.cubicTo(s * 0.14, s * 0.48, s * 0.30, s * 0.34, s * 0.46, s * 0.10);
    p.setBrush(Qt::white);
    p.drawPath(drop);

    const qreal arm = s * 0.09;
    const QPointF centre(s * 0.46, s * 0.64);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawRect(QRectF(centre.x() - arm / 2, centre.y() - arm * 1.5, arm, arm * 3));
    p.drawRect(QRectF(centre.x() - arm * 1.5, centre.y() - arm / 2, arm * 3, arm));
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace app
