// Test entry for widget areas: a QApplication on the offscreen platform unless a display is asked for.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test starts in the locale the run started in. A window that reads its settings sets its
// interface language's locale for the whole process, so without this a test's figures would read
// by whichever window an earlier test of the same run opened ("10,00 $" for "10.00 $").
class LocaleAtEachStart : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { QLocale::setDefault(_at_start); }

private:
    QLocale _at_start;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LocaleAtEachStart);
    return RUN_ALL_TESTS();
}
