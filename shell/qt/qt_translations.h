// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own words (the buttons of message boxes, the file dialogs, the
// engine's menus) in Chinese, as every other word of the window is.
#pragma once

// Installs Qt's Chinese catalogs into the running application, whatever the
// locale: the program's own texts are Chinese only, and "确定" beside "Cancel"
// reads worse than either. Returns how many catalogs were found; without
// Debian's qt6-translations-l10n none is, and Qt keeps its English words.
int InstallQtTranslations();
