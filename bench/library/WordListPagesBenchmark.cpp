// The Replacements page over 200 rules and the Dictionary page over 200 words: how long the main
// thread is held while the page opens, while a search is typed key by key and cleared, while the
// page is scrolled from top to bottom a wheel step at a time, and by one add and one delete.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop (a timer of
// zero interval ticks whenever the loop is free). Per phase the program prints the number of
// stretches and the slowest in wall-clock and in the main thread's CPU time, in milliseconds.
//
//   bash scripts/test-session.sh build/release/bench/library/qv_word_list_pages_benchmark [replacements|dictionary] [--count=N]
#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"

#include "library/views/DictionaryView.h"
#include "library/views/TagSheetControls.h"
#include "library/views/VocabularyReplacementsView.h"
#include "library/views/WordListRows.h"
#include "names/UserDefaultsKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "storage/DictionaryWord.h"
#include "storage/VocabularyReplacement.h"
#include "ui/kit/LoftPillButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using benchframes::Frames;
using benchframes::settle;

namespace {

struct Page {
    QWidget* widget;
    QLineEdit* search;
    // Fills the add form with a new entry and presses its button.
    std::function<void()> add;
    // Presses the delete button of the first row.
    std::function<void()> removeFirst;
};

// Types `text` one key at a time, each followed by the turns of the loop a user's next key
// would leave it.
void typeSlowly(QLineEdit* field, const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClick(field, c.toLatin1());
        settle(40);
    }
}

double run(const QString& name, int count, const std::function<Page(QWidget* window)>& open, QWidget& window, QVBoxLayout* pages)
{
    std::printf("%s, %d entries\n", qPrintable(name), count);
    Frames frames;
    frames.reset();
    Page page = open(&window);
    pages->addWidget(page.widget);
    page.widget->show();
    settle(500);
    frames.report(QStringLiteral("open"));
    double slowest = frames.slowest();

    frames.reset();
    typeSlowly(page.search, QStringLiteral("dash"));
    page.search->selectAll();
    QTest::keyClick(page.search, Qt::Key_Backspace);
    settle(200);
    typeSlowly(page.search, QStringLiteral("zzz"));
    page.search->selectAll();
    QTest::keyClick(page.search, Qt::Key_Backspace);
    settle(200);
    frames.report(QStringLiteral("search"));
    slowest = std::max(slowest, frames.slowest());

    auto* scroll = page.widget->findChild<QScrollArea*>(page.widget->objectName() + QStringLiteral(".scroll"));
    QScrollBar* bar = scroll->verticalScrollBar();
    frames.reset();
    int steps = 0;
    while (bar->value() < bar->maximum() && steps < 2000) {
        // One notch of a mouse wheel: three lines.
        bar->setValue(bar->value() + 3 * bar->singleStep());
        settle(5);
        ++steps;
    }
    bar->setValue(0);
    settle(200);
    frames.report(QStringLiteral("scroll"));
    std::printf("  scrolled %d steps over %d pixels\n", steps, bar->maximum());
    slowest = std::max(slowest, frames.slowest());

    frames.reset();
    page.add();
    settle(300);
    frames.report(QStringLiteral("add"));
    slowest = std::max(slowest, frames.slowest());

    frames.reset();
    page.removeFirst();
    settle(300);
    frames.report(QStringLiteral("delete"));
    slowest = std::max(slowest, frames.slowest());

    page.widget->hide();
    page.widget->deleteLater();
    settle(200);
    std::printf("  slowest main-thread frame: %.2f ms\n\n", slowest);
    return slowest;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int count = 200;
    QString only;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--count=")))
            count = argument.mid(8).toInt();
        else
            only = argument;
    }

    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    QList<VocabularyReplacement> rules;
    QList<DictionaryWord> words;
    for (int i = 0; i < count; ++i) {
        // One rule in ten matches "dash".
        rules.append(VocabularyReplacement{QUuid::createUuid(), i % 10 ? QStringLiteral("short %1").arg(i) : QStringLiteral("dash %1").arg(i),
                                           benchframes::sampleText(i, 2, 14)});
        words.append(DictionaryWord{QUuid::createUuid(), i % 10 ? QStringLiteral("Term%1").arg(i) : QStringLiteral("Dashboard%1").arg(i)});
    }
    defaults.setData(QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(rules));
    defaults.setData(QString::fromLatin1(UserDefaultsKeys::localDictionaryWords), DictionaryWord::encodeList(words));

    benchframes::warmAsMainWindow();
    QWidget window;
    window.resize(1020, 720);
    auto* pages = new QVBoxLayout(&window);
    pages->setContentsMargins(0, 0, 0, 0);
    window.show();
    settle(300);

    double slowest = 0;
    if (only.isEmpty() || only == QStringLiteral("replacements")) {
        slowest = std::max(slowest, run(QStringLiteral("Replacements"), count, [&](QWidget* parent) {
            auto* view = new VocabularyReplacementsView(defaults, notifications, parent);
            return Page{view, view->searchField(),
                        [view] {
                            QTest::keyClicks(view->inputField(), QStringLiteral("brb"));
                            QTest::keyClicks(view->replacementField(), QStringLiteral("be right back"));
                            QTest::mouseClick(view->addButton(), Qt::LeftButton);
                        },
                        [view] { QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, {}, view->rows()->deleteButtonRect(0).center()); }};
        }, window, pages));
    }
    if (only.isEmpty() || only == QStringLiteral("dictionary")) {
        slowest = std::max(slowest, run(QStringLiteral("Dictionary"), count, [&](QWidget* parent) {
            auto* view = new DictionaryView(defaults, notifications, parent);
            return Page{view, view->searchField(),
                        [view] {
                            QTest::keyClicks(view->wordField(), QStringLiteral("Kubernetes"));
                            QTest::mouseClick(view->addButton(), Qt::LeftButton);
                        },
                        [view] { QTest::mouseClick(view->rows()->viewport(), Qt::LeftButton, {}, view->rows()->deleteButtonRect(0).center()); }};
        }, window, pages));
    }
    std::printf("slowest main-thread frame overall: %.2f ms\n", slowest);
    return 0;
}
