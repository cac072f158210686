#pragma once

#include <QString>

// Orders two version texts the way people read them: "1.10" after "1.9", "1.0" equal to
// "1.0.0", a pre-release ("1.0b2", "1.0-rc1") before its release, "2.0" after "2.0b9". Runs of
// digits compare as numbers, runs of letters case-insensitively; dots, dashes, underscores,
// plus signs and spaces only separate. Answers <0, 0 or >0 as `a` is older, equal or newer.
int compareVersions(const QString& a, const QString& b);
