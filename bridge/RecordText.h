#pragma once
// A record's bytes stay Windows-1252 in the file and in the list; Qt sees them
// only through these two.

#include <QString>
#include <string>
#include <string_view>

QString RecordText(std::string_view cp1252);
// Characters Windows-1252 cannot hold become "?".
std::string RecordBytes(const QString& text);
