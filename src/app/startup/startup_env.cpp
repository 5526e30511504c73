/*
 * Sets process-wide state (allocator, shell identity, environment variables) and derives the frame
 * engine's thread limit from the processor count, leaving a limit already in the environment
 * untouched.
 */
#include "app/startup/startup_env.h"

#include "platform/base/allocator.h"
#include "platform/desktop/child_process.h"
#include "platform/frame/lazy_frame.h"

#include <QByteArray>

#include <algorithm>
#include <thread>

namespace tessaro {

QString frame_thread_limit_for(std::optional<int> cpu_count) {
    const int count = cpu_count.value_or(0) > 0 ? *cpu_count : FALLBACK_CPU_COUNT;
    // Leaves two processors free and stays within 1 to 6: 16 processors give 6, 4 give 2, 1 gives
    // 1.
    return QString::number(std::max(1, std::min(6, std::max(1, count - 2))));
}

StartupEnvironment prepare_startup_environment() {
    hand_large_buffers_back();
    desktop::set_app_user_model_id(QString::fromLatin1(APP_USER_MODEL_ID));
    qputenv("QT_LOGGING_RULES", QT_LOGGING_RULES_VALUE);
    StartupEnvironment env;
    if (!qEnvironmentVariableIsSet(frame::MAX_THREADS_ENV)) {
        const unsigned reported = std::thread::hardware_concurrency();
        env._cpu_count = reported > 0 ? int(reported) : FALLBACK_CPU_COUNT;
        qputenv(frame::MAX_THREADS_ENV, frame_thread_limit_for(env._cpu_count).toLatin1());
    }
    return env;
}

}  // namespace tessaro
