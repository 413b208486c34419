// A popup menu built from its table: each item runs the command of its own
// row, and an item marked so is greyed out while its command runs.
#include "TestClassTable.h"

#include "desktop/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace tessaro::test::popup_menu_test {
namespace {

class PopupMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsRunTheCommandsOfTheirRows()
    {
        QWidget window;
        std::vector<QString> ran;
        std::vector<bool> enabledWhileRunning;
        QMenu* menu = nullptr;
        auto record = [&](const char* name) {
            return [&, name] {
                ran.push_back(QString::fromUtf8(name));
                for (QAction* item : menu->actions())
                    enabledWhileRunning.push_back(item->isEnabled());
            };
        };
        const std::vector<desktop::PopupMenuItem> rows{
            {"甲", record("甲")},
            {.caption = "乙", .command = record("乙"), .greyedWhileRunning = true},
            {"丙", {}},
        };
        const std::unique_ptr<QMenu> built = desktop::makePopupMenu(window, "测试菜单", rows);
        menu = built.get();
        QCOMPARE(menu->objectName(), QStringLiteral("测试菜单"));
        QCOMPARE(menu->parent(), &window);
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("甲"));
        QCOMPARE(items[1]->text(), QStringLiteral("乙"));
        QCOMPARE(items[2]->text(), QStringLiteral("丙"));

        items[1]->trigger();
        items[0]->trigger();
        items[2]->trigger();
        QCOMPARE(ran, (std::vector<QString>{QStringLiteral("乙"), QStringLiteral("甲")}));
        // 乙 is greyed while it runs, 甲 is not; both are enabled again after.
        QCOMPARE(enabledWhileRunning, (std::vector<bool>{true, false, true, true, true, true}));
        for (QAction* item : items)
            QVERIFY(item->isEnabled());
    }
};

[[maybe_unused]] const bool registered = addTestClass("PopupMenu", &widgetsTestMain<PopupMenuTest>);

} // namespace
} // namespace tessaro::test::popup_menu_test

#include "PopupMenuTest.moc"
