#pragma once

#include <QColor>

// The fixed colours of the application's theme, each made once on first use. The ...Dark member
// of a pair serves the dark appearance, the ...Light member every other one.
class AppTheme {
public:
    static QColor accentDark();
    static QColor accentLight();
};
