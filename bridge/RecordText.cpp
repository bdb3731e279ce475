/*
 * Converts record text between the file's bytes and Qt strings through UTF-8.
 */
#include "bridge/RecordText.h"

#include "core/Encoding.h"

QString RecordText(std::string_view cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

std::string RecordBytes(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
