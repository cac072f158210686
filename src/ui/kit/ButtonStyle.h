#pragma once

// The looks of StyledButton.
//   primary        the accent fill with white (light) or black (dark) text
//   secondary      a faint fill with an accent border and accent text
//   danger         the red fill with white text
//   dangerOutline  a faint fill with a red border and red text
enum class ButtonStyle { primary, secondary, danger, dangerOutline };

// standard: body text size, padding 16 by 8; small: caption size, padding 12 by 5. Both have
// corner radius 8 and semibold text.
enum class ButtonSize { standard, small };
