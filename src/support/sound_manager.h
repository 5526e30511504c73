#pragma once
// The program's sound effects as the engine areas reach them: play a file of the sounds folder at
// a volume. The desktop implementation (Qt Multimedia) lives with the widgets; it stays silent
// while sound is switched off or when the same sound played a moment ago.

#include <QString>

namespace tessaro {

class SoundManager {
public:
    virtual ~SoundManager() = default;
    // `volume` from 0.0 to 1.0.
    virtual void play(const QString& filename, double volume = 0.7) = 0;
};

}  // namespace tessaro
