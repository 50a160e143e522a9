#pragma once

#include "app/notch/TypeScale.h"
#include "app/notchviews/RowDrawing.h"
#include "app/notchviews/RowPainter.h"
#include "core/presentation/ItemRowView.h"

#include <QList>
#include <QRectF>

namespace pellans {

// The row of a pull request, issue or Linear notification: the avatar, the title, one or
// two detail lines (reference, age, why the item is listed, status and checks) and the
// labels. A click opens the item's page; where the Pellan allows it, a dismiss button,
// shown while the row is hovered, hides the item until it changes.
class ItemRowPainter final : public RowPainter {
public:
    explicit ItemRowPainter(ItemRowView row);

    const ItemRowView& row() const { return row_; }

    QString id() const override { return row_.id; }
    bool sameContent(const RowPainter& other) const override;
    qreal measure(qreal width, const ViewEnvironment& environment) override;
    void paint(QPainter& painter, qreal width, const RowState& state,
               const ViewEnvironment& environment) override;
    RowHit hitTest(QPointF point, qreal width, bool hovered,
                   const ViewEnvironment& environment) override;
    QString tooltip(QPointF point, qreal width, const ViewEnvironment& environment,
                    QRectF* area) override;
    void click(const RowHit& hit, ViewActions& actions) override;
    QString accessibleLabel() const override { return row_.spokenLabel; }
    void press(ViewActions& actions) override;
    QStringList actionNames() const override;
    void doAction(const QString& name, ViewActions& actions) override;

    // The reason line's three pieces: the reference and " · ", the notifier's name (or the
    // whole reason without one), and the rest of the reason with " · " and the age.
    struct ReasonTexts {
        QString reference;
        QString name;
        QString rest;
        friend bool operator==(const ReasonTexts&, const ReasonTexts&) = default;
    };
    static ReasonTexts reasonTexts(const ItemRowView& row);

    // Where the pieces sit at a width, in the row's coordinates (for tests and the canvas).
    struct Layout {
        qreal width = -1;
        TypeScale scale;
        qreal height = 0;
        QRectF avatar;
        QRectF main;
        QRectF dismiss;
        TextLines title;
        QPointF titleOrigin;
        ReferenceAndAgeLayout referenceAndAge;
        bool hasSignals = false;
        SignalsLayout signalLine;
        bool hasReason = false;
        ReasonTexts reason;
        QRectF reasonReference;
        QRectF reasonName;
        QRectF reasonRest;
        QList<ChipLayout> chips;
        QList<HelpArea> help;
    };
    const Layout& layout(qreal width, const ViewEnvironment& environment);

private:
    void dismiss(ViewActions& actions);

    ItemRowView row_;
    Layout layout_;
    // Whether this row asked the avatar loader for its picture and has not seen it since: a
    // row asks once, so a picture that fails is not fetched again at every repaint.
    bool askedForAvatar_ = false;
};

} // namespace pellans
