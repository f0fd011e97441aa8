// What assistive technology sees of the program's windows beyond Qt's own
// widgets: a frame the program draws tables into is read back as a table from
// the texts drawn there, and push-like automatic radio buttons are radio
// buttons. Nothing here changes what is shown.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <map>
#include <unordered_map>

#include "qt_private.h"

namespace winplat {

namespace {

// attachAccessible stores the control's WndImpl under this dynamic property as a void pointer, and
// factory reads it back. A widget without it yields a null pointer there, so factory declines it.
const char kImplProperty[] = "winplat_wnd";

struct DrawnText {
    QRect box;  // client coordinates, the text's opaque box
    QString text;
    bool header = false;  // light text on a dark box
    QImage pixels;        // the box as drawn, to tell when it is drawn over
};

// What noteDrawnText has gathered for one frame. GridAccessible::model() compares notes with the
// count it last built from, and updateQueued keeps a burst of drawing down to one queued
// notification.
struct FrameTexts {
    std::vector<DrawnText> texts;
    quint64 notes = 0;  // counts every text noted
    bool updateQueued = false;
};

// Keyed by the address of the frame's WndImpl. An entry is made when the frame is attached and
// erased when its widget is destroyed. References to an entry stay good while other frames are
// added, as an unordered_map does not move its elements.
std::unordered_map<const WndImpl*, FrameTexts>& frameTexts() {
    static std::unordered_map<const WndImpl*, FrameTexts> map;
    return map;
}

// Weighted brightness from 0 to 255; the weights add up to 1000. RGB(0, 0, 128) gives 128 * 114 /
// 1000 = 14, which is dark, and white gives 255.
int lightness(COLORREF c) {
    return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000;
}

// The part of the retained surface under a box of client coordinates.
QImage surfacePart(const WndImpl* w, const QRect& box) {
    const QImage& img = w->surface;
    if (img.isNull()) return QImage();
    // Boxes are in client units but the image is in device pixels. At a ratio of 1.5 a box at (10,
    // 20) of 30 by 8 becomes (15, 30) of 45 by 12. Noting a text and checking it later both go
    // through this rounding, so their pixels can be compared one to one.
    const qreal dpr = img.devicePixelRatio();
    const QRect dev(QPoint(qRound(box.x() * dpr), qRound(box.y() * dpr)),
                    QSize(qRound(box.width() * dpr), qRound(box.height() * dpr)));
    return img.copy(dev & img.rect());
}

// A text counts as still shown only while the pixels under its box are exactly those kept when it
// was noted. This catches drawing that brings no text of its own, such as a fill over the box.
bool liveText(const WndImpl* w, const DrawnText& t) { return surfacePart(w, t.box) == t.pixels; }

// One position of the table: a text drawn there, or nothing.
struct TableCell {
    QString text;  // as shown, without the blanks around it
    QRect box;
    bool header = false;
    bool columnHeader = false;
};

// The table the texts of a frame make: headings above the first header name
// it, the other texts fall into columns by their left edge and rows by their
// top.
struct TableModel {
    QString name;
    // Sorted left edges without duplicates; a column's number is its place in this list. Edges
    // must match exactly: texts starting at 10 and at 11 make two columns. rowY does the same with
    // the top edges.
    std::vector<int> columnX;
    std::vector<int> rowY;
    std::map<std::pair<int, int>, TableCell> cells;  // (row, column)

    int rows() const { return int(rowY.size()); }
    int columns() const { return int(columnX.size()); }
    // Gives nullptr both for an empty position and for one outside the table. The pointer leads
    // into this model's map, so it must not be kept past the next rebuild.
    const TableCell* at(int row, int column) const {
        auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
};

// Works in passes, as each needs the whole result of the one before: drop texts drawn over, find
// the topmost header, split headings from body, collect the grid lines, place the cells, and last
// decide which headers head columns. It returns an empty model for a frame without an entry.
TableModel buildModel(const WndImpl* w) {
    TableModel m;
    auto found = frameTexts().find(w);
    if (found == frameTexts().end()) return m;
    std::vector<const DrawnText*> live;
    for (const DrawnText& t : found->second.texts)
        if (liveText(w, t)) live.push_back(&t);

    // INT_MAX stands for no header at all. Then nothing counts as a heading and every live text
    // goes into the table. With a header at top 20, a plain text at top 4 is a heading, while a
    // plain text at top 20 stays in the body beside the header.
    int headerTop = INT_MAX;
    for (const DrawnText* t : live)
        if (t->header) headerTop = std::min(headerTop, t->box.top());
    std::vector<const DrawnText*> headings, body;
    for (const DrawnText* t : live)
        (headerTop != INT_MAX && !t->header && t->box.top() < headerTop ? headings : body)
            .push_back(t);

    // Headings are ordered by left edge alone, whatever their height, so "B" at 80 and "A" at 10
    // give the name "A / B".
    std::sort(headings.begin(), headings.end(),
              [](auto* a, auto* b) { return a->box.left() < b->box.left(); });
    QStringList names;
    for (const DrawnText* t : headings) names << t->text.trimmed();
    m.name = names.join(QStringLiteral(" / "));

    for (const DrawnText* t : body) {
        m.columnX.push_back(t->box.left());
        m.rowY.push_back(t->box.top());
    }
    for (auto* v : {&m.columnX, &m.rowY}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    // The value is always present, because the same body texts filled the lists, so lower_bound
    // finds its rank. Left edges 40, 10, 40, 90 become 10, 40, 90, and a text at 40 lands in
    // column 1.
    const auto index = [](const std::vector<int>& v, int x) {
        return int(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    };
    std::vector<bool> rowHasData(m.rowY.size(), false);
    for (const DrawnText* t : body) {
        const int r = index(m.rowY, t->box.top());
        const int c = index(m.columnX, t->box.left());
        // No two texts compete for a position: noteDrawnText removes whatever a new box
        // intersects, and boxes with the same top left corner would intersect. columnHeader stays
        // false here until the data in all rows is known.
        m.cells[{r, c}] = TableCell{t->text.trimmed(), t->box, t->header, false};
        if (!t->header) rowHasData[std::size_t(r)] = true;
    }
    // A row of headers alone heads the columns; headers beside data head rows.
    for (auto& [pos, cell] : m.cells)
        cell.columnHeader = cell.header && !rowHasData[std::size_t(pos.first)];
    return m;
}

class GridAccessible;

// One position of the grid's table; it reads the table as it is now, so it
// stays valid across redraws while its position exists.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(GridAccessible* table, int row, int column)
        : table_(table), row_(row), column_(column) {}

    bool isValid() const override;
    // A cell has no QObject behind it, so Qt cannot find or release it through one. GridAccessible
    // registers it by hand and deletes it by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // The result travels as a void pointer, so it must already point to the table cell base. With
    // two base classes, a plain this could be a different address.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    const TableCell* cell() const;
    QList<QAccessibleInterface*> headerBefore(int rowStep, int columnStep) const;
    // Not owned. The table deletes its cells in its destructor, so the pointer holds for as long
    // as the cell exists.
    GridAccessible* table_;
    int row_;
    int column_;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    GridAccessible(QWidget* w, WndImpl* impl)
        : QAccessibleWidget(w, QAccessible::Table), impl_(impl) {}
    // Deleting by id takes the cell out of Qt's registry and frees it. Without this the cells
    // would outlive the table and keep a dangling table_.
    ~GridAccessible() override {
        for (auto& [pos, id] : cellIds_) QAccessible::deleteAccessibleInterface(id);
    }

    // The table as drawn now; rebuilt when the drawing changed.
    const TableModel& model() const {
        const FrameTexts& ft = frameTexts()[impl_];
        const qint64 key = impl_->surface.cacheKey();
        if (!built_ || key != surfaceKey_ || ft.notes != notes_) {
            model_ = buildModel(impl_);
            surfaceKey_ = key;
            notes_ = ft.notes;
            built_ = true;
        }
        return model_;
    }

    // Boxes are measured from the client area, which starts inside the frame's edge. The inset
    // must be added before mapping to the screen, or every cell would be off by the edge's width.
    QPoint clientOrigin() const {
        return widget()->mapToGlobal(QPoint(impl_->inset.left(), impl_->inset.top()));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return model().name;
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    int childCount() const override { return rowCount() * columnCount(); }
    // Children are numbered row by row, with empty positions counted too. With 4 columns, index 9
    // is row 9 / 4 = 2, column 9 % 4 = 1, and indexOfChild gets back 2 * 4 + 1 = 9. The two must
    // stay in step.
    QAccessibleInterface* child(int index) const override {
        const int cols = columnCount();
        if (index < 0 || cols == 0 || index >= childCount()) return nullptr;
        return cellAt(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->parent() != this) return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell) return -1;
        return cell->rowIndex() * columnCount() + cell->columnIndex();
    }
    // Takes screen coordinates and hits only the boxes of drawn texts. A point over an empty
    // position gives nullptr, although that position has a rectangle of its own.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = QPoint(x, y) - clientOrigin();
        for (const auto& [pos, cell] : model().cells)
            if (cell.box.contains(p)) return cellAt(pos.first, pos.second);
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // The range is checked against the table as drawn now, then the cell is made on first request
    // and reused, so a client sees the same object for a position each time. Cells beyond a table
    // that shrank stay registered, report themselves invalid, and serve again if it grows back.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
        auto it = cellIds_.find({row, column});
        if (it == cellIds_.end()) {
            auto* cell = new GridCellAccessible(const_cast<GridAccessible*>(this), row, column);
            it = cellIds_
                     .emplace(std::make_pair(row, column),
                              QAccessible::registerAccessibleInterface(cell))
                     .first;
        }
        return QAccessible::accessibleInterface(it->second);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override {
        for (int r = 0; r < rowCount(); ++r)
            if (const TableCell* c = model().at(r, column); c && c->columnHeader) return c->text;
        return QString();
    }
    // Takes the leftmost header that shares its row with data. Headers in a row of headers alone
    // are passed over, as they describe columns.
    QString rowDescription(int row) const override {
        for (int c = 0; c < columnCount(); ++c)
            if (const TableCell* cell = model().at(row, c);
                cell && cell->header && !cell->columnHeader)
                return cell->text;
        return QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return model().columns(); }
    int rowCount() const override { return model().rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    WndImpl* impl_;
    // Mutable because Qt's queries are const, yet any of them may be the first to see a new
    // drawing and has to rebuild the model.
    mutable TableModel model_;
    mutable qint64 surfaceKey_ = 0;
    mutable quint64 notes_ = 0;
    mutable bool built_ = false;
    mutable std::map<std::pair<int, int>, QAccessible::Id> cellIds_;
};

bool GridCellAccessible::isValid() const {
    return row_ < table_->rowCount() && column_ < table_->columnCount();
}

QWindow* GridCellAccessible::window() const { return table_->window(); }

QAccessibleInterface* GridCellAccessible::parent() const { return table_; }

QAccessibleInterface* GridCellAccessible::table() const { return table_; }

const TableCell* GridCellAccessible::cell() const { return table_->model().at(row_, column_); }

QString GridCellAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return QString();
    const TableCell* c = cell();
    return c ? c->text : QString();
}

// The validity check has to come before columnX and rowY are indexed, since a cell may outlive its
// position and would read past their ends.
QRect GridCellAccessible::rect() const {
    const TableModel& m = table_->model();
    if (!isValid()) return QRect();
    if (const TableCell* c = cell()) return c->box.translated(table_->clientOrigin());
    // An empty position spans to the next column and row.
    const int x = m.columnX[std::size_t(column_)];
    const int y = m.rowY[std::size_t(row_)];
    // With columns at 10, 50 and 120, an empty cell in column 1 covers x from 50 to 119: a QRect
    // made from two points includes both, hence the minus one. The last column and the last row
    // have no next edge and get a single pixel.
    const int right =
        std::size_t(column_ + 1) < m.columnX.size() ? m.columnX[std::size_t(column_ + 1)] : x + 1;
    const int bottom =
        std::size_t(row_ + 1) < m.rowY.size() ? m.rowY[std::size_t(row_ + 1)] : y + 1;
    return QRect(QPoint(x, y), QPoint(right - 1, bottom - 1)).translated(table_->clientOrigin());
}

// Worked out from the current drawing on each call, so one and the same cell object can turn from
// data to header after a redraw.
QAccessible::Role GridCellAccessible::role() const {
    const TableCell* c = cell();
    if (c && c->header) return c->columnHeader ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    return QAccessible::Cell;
}

QAccessible::State GridCellAccessible::state() const {
    QAccessible::State s;
    s.readOnly = true;
    if (!isValid()) s.invalid = true;
    return s;
}

// The nearest header above in the cell's column.
QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    return headerBefore(1, 0);
}

// The nearest header to the left in the cell's row.
QList<QAccessibleInterface*> GridCellAccessible::rowHeaderCells() const {
    return headerBefore(0, 1);
}

// The nearest header met going back from the cell by the steps given; none
// for a header itself.
QList<QAccessibleInterface*> GridCellAccessible::headerBefore(int rowStep, int columnStep) const {
    const TableCell* self = cell();
    if (self && self->header) return {};
    // Starts one step away from the cell and passes over data and empty positions. From (3, 2)
    // with steps (0, 1) it looks at (3, 1), then (3, 0). One of the steps must be above zero or
    // the loop would not end.
    for (int r = row_ - rowStep, c = column_ - columnStep; r >= 0 && c >= 0;
         r -= rowStep, c -= columnStep)
        if (const TableCell* h = table_->model().at(r, c); h && h->header)
            return {table_->cellAt(r, c)};
    return {};
}

// A push-like automatic radio button: a radio button of its group, whose
// group box (if one encloses it) labels it.
class RadioAccessible : public QAccessibleWidget {
public:
    RadioAccessible(QWidget* w, WndImpl* impl)
        : QAccessibleWidget(w, QAccessible::RadioButton), impl_(impl) {}

    // The cast relies on factory, which makes this class only for Kind::Radio; createControlWidget
    // gives that kind a button derived from QPushButton.
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString s = button()->text();
            // Drops each ampersand that no other follows, which removes the mnemonic mark and
            // halves a doubled one: "&Add" becomes "Add" and "R&&D" becomes "R&D".
            s.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            return s;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Uses click() rather than setChecked() so that the clicked handler runs as for a user's
    // press: it releases the rest of the group and sends BN_CLICKED to the parent.
    void doAction(const QString& action) override {
        if (action == pressAction() && widget()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto rels = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label)) return rels;
        if (QWidget* box = groupBox())
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box))
                rels.append({iface, QAccessible::Label});
        return rels;
    }

private:
    // Geometry is relative to the parent widget, so this compares controls of one dialog. The
    // button must lie wholly inside the box, and the first such box in the dialog's order of
    // children is taken.
    QWidget* groupBox() const {
        if (!impl_->dialog) return nullptr;
        for (auto& c : impl_->dialog->children)
            if (c->kind == Kind::GroupBox && c->widget->geometry().contains(widget()->geometry()))
                return c->widget;
        return nullptr;
    }
    WndImpl* impl_;
};

// Returning nullptr leaves the object to Qt's other factories. The widget test comes before the
// cast, and control kinds other than frames and radio buttons keep Qt's own interface.
QAccessibleInterface* factory(const QString& /*classname*/, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* impl = static_cast<WndImpl*>(object->property(kImplProperty).value<void*>());
    if (!impl) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    if (impl->kind == Kind::StaticFrame) return new GridAccessible(w, impl);
    if (impl->kind == Kind::Radio) return new RadioAccessible(w, impl);
    return nullptr;
}

// Tells assistive technology, once the program's drawing is done, that the
// table changed.
void queueUpdate(WndImpl* w, FrameTexts& ft) {
    if (ft.updateQueued || !QAccessible::isActive() || !w->widget) return;
    ft.updateQueued = true;
    // The zero timer fires once control is back in the event loop, so a table drawn text by text
    // is announced once. With the widget as its context the call is dropped if the widget goes
    // first, which matters because w is a bare pointer.
    QTimer::singleShot(0, w->widget, [w, widget = QPointer<QWidget>(w->widget)] {
        if (!widget) return;
        // Cleared before the events go out, so that drawing they set off can queue another update.
        frameTexts()[w].updateQueued = false;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || !iface->tableInterface()) return;
        QAccessibleTableModelChangeEvent reset(widget,
                                               QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
        // The headings above the table make up its name, so a redraw may have changed that too.
        QAccessibleEvent named(widget, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    });
}

// Texts are noted only while assistive technology listens, so that drawing
// costs nothing more otherwise. When it starts listening, the frames are drawn
// again by the program, which notes what they show.
bool listenedTo = false;

}  // namespace

// Either source is enough: the flag holds what the observer was last told, isActive() what Qt
// reports now.
bool accessibilityListening() { return listenedTo || QAccessible::isActive(); }

namespace {

class RedrawOnActivation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        listenedTo = active;
        if (!active) return;
        for (auto& [frame, texts] : frameTexts()) {
            // Texts from an earlier spell of listening may be out of date, as nothing was noted in
            // between.
            texts.texts.clear();
            WndImpl* w = const_cast<WndImpl*>(frame);
            if (!w->widget) continue;
            // Marking the whole client area pending makes FrameStatic's paint handler have the
            // program draw it again, even where it would otherwise just copy the retained surface.
            // Only that drawing brings the texts back through noteDrawnText.
            w->pending |= QRegion(QRect(QPoint(0, 0), w->clientRect().size()));
            // update() merely schedules the paint. Painting at once would reach into frameTexts()
            // while this loop is walking it.
            w->widget->update();
        }
    }
};

}  // namespace

// Call it once the control's widget and kind are set; without a widget it attaches nothing. The
// factory and the observer are installed on the first call only, and the observer is static
// because Qt keeps a pointer to it.
void attachAccessible(WndImpl* impl) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        static RedrawOnActivation observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    (void)installed;
    if (!impl->widget) return;
    impl->widget->setProperty(kImplProperty, QVariant::fromValue<void*>(impl));
    if (impl->kind == Kind::StaticFrame) {
        // Makes the entry even before any text is noted: RedrawOnActivation walks this map, and a
        // frame missing from it would not be redrawn when listening starts.
        frameTexts()[impl];
        // The key is an address that a later control may be given again, so the entry must go with
        // the widget or old texts would show up in the new frame.
        QObject::connect(impl->widget, &QObject::destroyed, [impl] { frameTexts().erase(impl); });
    }
}

// Must be called after the text is on the surface, because the pixels under the box are copied
// here and later compared to tell whether the text still shows.
void noteDrawnText(WndImpl* w, const QRect& box, const QString& text, COLORREF fg, COLORREF bk) {
    if (!accessibilityListening() || !w || w->kind != Kind::StaticFrame || box.isEmpty()) return;
    FrameTexts& ft = frameTexts()[w];
    auto& texts = ft.texts;
    // What this text covers is gone.
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const DrawnText& t) { return t.box.intersects(box); }),
                texts.end());
    // Counted for blank text too. Blanks drawn over "12" remove it from the list and add nothing,
    // and the table still has to be rebuilt.
    ++ft.notes;
    // White on RGB(0, 0, 128) has lightness 255 on 14 and is noted as a header; black on white is
    // not, as its background is at 128 or above.
    if (!text.trimmed().isEmpty())
        texts.push_back(
            DrawnText{box, text, lightness(bk) < 128 && lightness(fg) >= 128, surfacePart(w, box)});
    queueUpdate(w, ft);
}

}  // namespace winplat
