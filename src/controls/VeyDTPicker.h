#pragma once

#include "controls/ControlWrapper.h"
#include "vb/Variant.h"

#include <QPointer>

namespace controls {

class DTPicker;

// Wrapper of a date picker: keeps the last real date, lets an optional picker (one with a tick
// box) be cleared and refilled with single keys (+ - Y N), moves on with Enter, and can hide its
// contents while it stays in place.
class VeyDTPicker : public ControlWrapper {
    Q_OBJECT
public:
    explicit VeyDTPicker(QObject *parent = nullptr) : ControlWrapper(parent) {}

    void setClient(QObject *control);
    void setCover(QObject *pictureBox);
    bool enabled() const;
    void setEnabled(bool enable);
    void setHideContents(bool hide);

    DTPicker *client() const { return m_DTPicker; }
    vb::Variant rememberedDate() const { return m_remembered; }

protected:
    void onGotFocus() override;
    void onKeyDown(int &keyCode, int shiftState) override;
    void onKeyPress(int &charCode) override;

private:
    void remember();

    DTPicker *m_DTPicker = nullptr;
    QPointer<QWidget> m_cover;
    vb::Variant m_remembered;
    int m_savedFormat = -1;
    QString m_savedCustomFormat;
};

} // namespace controls
