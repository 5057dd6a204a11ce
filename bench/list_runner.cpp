// A large folder shown in the program's file list, in a process of its own: the list made in
// the current folder (an empty one), then set to FOLDER, shown and painted once; then the
// process ends. With `names-only` the same list paints its entries with Qt's plain delegate,
// names alone, as the list drew them before it showed sizes: everything else (the listing, the
// order, the states read for each file) stays the same, so the two differ by the drawing only.
//
// usage: pelbo_bench_list FOLDER COUNT [names-only]
// Ends with 0 when the list showed COUNT entries and was painted, 1 otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "offscreen_app.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/find_widget.h"

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

void Run(const std::string& folder, int count, bool namesOnly) {
    platform::Window window("frmList");
    platform::FileList list(window, "File1");
    // The main window's list at its first size.
    list.Move(0, 0, 3735, 2820);
    auto* widget = testing_support::Find<QListWidget>(window, "File1");
    if (namesOnly) {
        // Painting asks for the delegate of the column first; the list's own stays its default.
        widget->setItemDelegateForColumn(0, new QStyledItemDelegate(widget));
    }
    PaintCounter painted;
    widget->viewport()->installEventFilter(&painted);

    list.SetPath(folder);
    window.Show();
    QElapsedTimer waited;
    waited.start();
    while (painted.count == 0 && waited.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (painted.count == 0) {
        throw std::runtime_error("the list was not painted within a minute");
    }
    if (list.ListCount() != count) {
        throw std::runtime_error("the list shows " + std::to_string(list.ListCount()) +
                                 " entries, not " + std::to_string(count));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "names-only")) {
        std::fprintf(stderr, "usage: pelbo_bench_list FOLDER COUNT [names-only]\n");
        return 1;
    }
    return RunOffscreen("pelbo_bench_list", argv,
                        [&] { Run(argv[1], std::atoi(argv[2]), argc == 4); });
}
