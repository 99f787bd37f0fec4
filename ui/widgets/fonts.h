#pragma once

#include <QString>

namespace ravenlog {

// Whether a family is installed, compared case-insensitively. The families are looked up once
// (needs a QGuiApplication): the list does not change while the program runs.
bool IsFamilyInstalled(const QString& family);

// A sans-serif family with Cyrillic, named explicitly: Liberation Sans, DejaVu Sans, Noto Sans or
// Arial, the first installed, else the system's general font. fontconfig's substitute for an
// unknown family may lack Cyrillic or differ from machine to machine.
const QString& FallbackFamily();

// The family itself when installed, otherwise FallbackFamily().
QString FamilyOrFallback(const QString& family);

}  // namespace ravenlog
