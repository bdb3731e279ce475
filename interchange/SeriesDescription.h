#pragma once
// What a series says in French, for the day's hint and the editor's tooltip
// (« ↻ chaque lundi jusqu'au 31/01/2027 »), and the editor's warning when a
// day number is missing from some months. UTF-8 (the mark is not in
// Windows-1252). Weekday and month names, lists (« lundi et jeudi ») and
// ordinals (« 3e ») are ICU's French; the sentences are ours.

#include <optional>
#include <string>

#include "interchange/SeriesRule.h"

// « ↻ » and the rule in words, then « sauf jours fériés », then the end
// (« jusqu'au 31/01/2027 », « , 10 fois »). A rule the words do not cover is
// quoted as it is.
std::string DescribeSeries(const SeriesRule& series);

// « certains mois n'ont pas de 31 : ils sont sautés » and the like when the
// series' day does not come in every month (or year) it walks; nothing when
// it does.
std::optional<std::string> MissingDayNotice(const SeriesRule& series);
