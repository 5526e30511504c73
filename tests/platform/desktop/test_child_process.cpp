// The children of the program as the system lists them.

#include "platform/desktop/child_process.h"

#include <gtest/gtest.h>

namespace tessaro::desktop {
namespace {

TEST(RunningChildren, AChildIsListedByItsNameAndIdWhileItRuns) {
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "only Linux lists a process's children";
#endif
    auto child = start_child(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_NE(child, nullptr);
    const QString listed = QStringLiteral("sleep (%1)").arg(child->pid());
    EXPECT_TRUE(running_children().contains(listed)) << running_children().join(", ").toStdString();
    child->end(0);
    EXPECT_FALSE(running_children().contains(listed));
}

}  // namespace
}  // namespace tessaro::desktop
