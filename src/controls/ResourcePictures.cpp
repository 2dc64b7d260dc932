/*
 * Draws small arrow and mark pictures in code, keeping each after its first use, and measures text
 * widths in twips. A picture request passes the key check, then the cache, and reaches the painter
 * only when the cache has no entry.
 */
#include "controls/ResourcePictures.h"

#include "vb/VbError.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPolygon>

namespace controls {

namespace {

constexpr int kSize = 12;

QPixmap draw(const QString &key)
{
    QPixmap picture(kSize, kSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("UpArrow") || key == QLatin1String("DownArrow")) {
        const bool up = key == QLatin1String("UpArrow");
        const QPolygon arrow = up ? QPolygon({QPoint(6, 2), QPoint(11, 9), QPoint(1, 9)})
                                  : QPolygon({QPoint(1, 3), QPoint(11, 3), QPoint(6, 10)});
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(64, 64, 64));
        p.drawPolygon(arrow);
    } else if (key == QLatin1String("Tick")) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawPolyline(QPolygon({QPoint(2, 6), QPoint(5, 9), QPoint(10, 2)}));
    } else {
        // The caller lets just four keys through, so what is left for this branch is the cross.
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.drawLine(2, 2, 10, 10);
        p.drawLine(10, 2, 2, 10);
    }
    return picture;
}

} // namespace

QPixmap generalImage(const QString &key)
{
    static QHash<QString, QPixmap> cache;
    static const QStringList keys = {QStringLiteral("UpArrow"), QStringLiteral("DownArrow"), QStringLiteral("Tick"),
                                     QStringLiteral("Cross")};
    if (!keys.contains(key))
        throw vb::VbError(35601, QStringLiteral("imlGeneral"), QStringLiteral("Element not found"));
    auto it = cache.find(key);
    // Copies of one cached QPixmap share its cacheKey; drawing anew on each call would give a new
    // key and break comparing by it.
    if (it == cache.end())
        it = cache.insert(key, draw(key));
    return *it;
}

int measureTextWidth(const QFont &font, const QString &text)
{
    QFont measure;
    measure.setBold(font.bold());
    measure.setFamily(font.family());
    // A font sized in pixels reports a point size of -1, so its pixel size is copied instead.
    if (font.pointSizeF() > 0)
        measure.setPointSizeF(font.pointSizeF());
    else
        measure.setPixelSize(font.pixelSize());
    // One pixel counts as 15 twips, so an advance of 40 pixels gives 600.
    return QFontMetrics(measure).horizontalAdvance(text) * 15;
}

} // namespace controls
