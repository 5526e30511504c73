#pragma once
// The level story: one modal window naming the level, the profile, the mission, the target line,
// the practice time so far, the practice environment and a closing line, after the survey
// (roadmap mode), after a level-up (level-up mode) or at start-up (mission mode). Its look is
// fixed and does not follow the colour theme.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

namespace tessaro {

struct LevelStoryInputs {
    QString profile;  // already resolved: never empty
    long long level = 1;
    bool survey_intro = false;
    std::optional<long long> completed_level;  // wins over survey_intro
    long long counted_minutes = 0;
    std::optional<long long> target_minutes;
};

class LevelStoryDialog final : public QDialog {
public:
    // `open_detail` opens the roadmap; whatever it throws is ignored.
    LevelStoryDialog(const LevelStoryInputs& inputs, std::function<void()> open_detail, QWidget* parent = nullptr);

private:
    void _open_detail();
    std::function<void()> _detail;
};

}  // namespace tessaro
