#include "grid/LayoutFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
const QString kLayoutFamily = QStringLiteral("MS Sans Serif");
}  // namespace

void MapLayoutFont() {
    if (QFontDatabase::hasFamily(kLayoutFamily)) return;
    // Liberation Sans (fonts-liberation) keeps the widths of the faces the
    // layout was drawn with; DejaVu Sans, fontconfig's pick, is much wider.
    QFont::insertSubstitutions(kLayoutFamily,
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

QFont LayoutFont() { return QFont(kLayoutFamily, 8); }
