#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchviews/ViewEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace pellans {

// One line of heading text in a role and a style, which screen readers announce as a
// heading.
class HeadingLabel : public QWidget {
    Q_OBJECT

public:
    HeadingLabel(ViewEnvironment& environment, const QString& text, TypeScale::Role role,
                 ViewEnvironment::Level level, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setWeight(std::optional<QFont::Weight> weight);

    QFont font() const;
    // The height of its one line.
    qreal lineHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ViewEnvironment> environment_;
    QString text_;
    TypeScale::Role role_;
    ViewEnvironment::Level level_;
    std::optional<QFont::Weight> weight_;
};

} // namespace pellans
