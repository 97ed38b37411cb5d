// What --version prints: the name and version, the copyright and the licence, as GNU
// programs print them. The licence line says what the title page's rights line says.
#ifndef WAVOR_VERSION_TEXT_H
#define WAVOR_VERSION_TEXT_H

extern const char VERSION_TEXT[];

#endif
