#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

// The hidden resource window: it carries the program icon, stands as the grey backdrop behind the
// program when asked to, and follows the display and its settings, warning when the screen or the
// scroll bars no longer suit the program's windows.
namespace app {

class frmMenus : public QWidget {
    Q_OBJECT
public:
    explicit frmMenus(QWidget *parent = nullptr);

    // Shows itself disabled and maximised behind the program's windows.
    void ShowAsBackdrop();

protected:
    void changeEvent(QEvent *event) override;

private:
    void screenChanged();
};

// The one resource window of the run, made on first use.
frmMenus &Menus();

// "LOW" for a screen smaller than 800 x 600 pixels, else "".
QString CheckRes(const QSize &screen);

// The handlers of a display change and of a settings change (the scroll-bar width in twips).
void CheckScreenResolution(const QSize &screen);
void CheckScrollBarSize(int scrollBarTwips);

// The scroll-bar width of the current style, in twips (15 twips to the pixel).
int ScrollBarWidthTwips();

// The most the program's layouts allow for a scroll bar, in twips.
inline constexpr int kMaxScrollBarTwips = 270;

} // namespace app
