#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/Agenda.h"
#include "core/AgendaError.h"
#include "core/AgendaFile.h"
#include "core/AgendaStore.h"
#include "core/DayIndex.h"
#include "core/FileSystem.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

namespace fs = std::filesystem;

TEST(AgendaText, SplitsByTheReadingRules) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        Lines lines;
        Lines unreadable;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}, {}},
        {"a\nb", {"a", "b"}, {}},
        {"a\rb\r", {"a", "b"}, {}},
        {"a\n\rb\n\r", {"a", "b"}, {}},  // LF CR is one line end, as CR LF is
        {"a\n\r\nb", {"a", "", "b"}, {}},
        {"a\r\n\r\nb", {"a", "", "b"}, {}},
        {"a\r\n\r\n", {"a", ""}, {}},  // an extra break gives one empty line
        {"\r\r", {"", ""}, {}},
        {"", {}, {}},
        {"\r\n", {""}, {}},
        // A line holding a NUL is set aside whole; the lines after it are read.
        {"a\0b\r\nc"s, {"c"}, {"a\0b"s}},
        {"a\r\n\0c\r\nd\0"s, {"a"}, {"\0c"s, "d\0"s}},
        {"\xE9t\xE9\x81\x01\t x \r\n", {"\xE9t\xE9\x81\x01\t x "}, {}},  // bytes kept as they are
        // A UTF-8 byte-order mark before a day key is no text; elsewhere it is.
        {"\xEF\xBB\xBF"
         "03/03/15\r\n\xEF\xBB\xBF"
         "03/03/16  9H  b",
         {"03/03/15", "03/03/16  9H  b"},
         {}},
        {"\xEF\xBB\xBF"
         "a\r\n\xEF\xBB"
         "03/03/15",
         {"\xEF\xBB\xBF"
          "a",
          "\xEF\xBB"
          "03/03/15"},
         {}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "03/03/15",
         {"\xEF\xBB\xBF\xEF\xBB\xBF"
          "03/03/15"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const AgendaText text = ReadAgendaText(c.bytes);
        EXPECT_EQ(text.lines, c.lines);
        EXPECT_EQ(text.unreadable, c.unreadable);
        EXPECT_EQ(SplitAgendaText(c.bytes), c.lines);
    }
}

// The reading rules applied one byte at a time, against the fast cutter,
// on texts full of line ends of every kind.
TEST(AgendaText, SplitAgreesWithAByteByByteReading) {
    const auto reference = [](std::string_view bytes) {
        AgendaText text;
        std::string line;
        bool open = false;
        const auto put = [&] {
            if (line.starts_with("\xEF\xBB\xBF") && line.size() >= 11 && line[5] == '/' &&
                line[8] == '/')
                line.erase(0, 3);
            (line.find('\0') == std::string::npos ? text.lines : text.unreadable).push_back(line);
            line.clear();
            open = false;
        };
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') {
                line += bytes[i];
                open = true;
                continue;
            }
            put();
            const char partner = bytes[i] == '\r' ? '\n' : '\r';
            if (i + 1 < bytes.size() && bytes[i + 1] == partner) ++i;
        }
        if (open) put();
        return text;
    };
    std::mt19937 random(3);
    // Whole pieces as well as bytes: a day key after a mark, or cut out of one.
    const std::string_view pieces[] = {"a",   "b",   "\r", "\n",           "\r",   "\n",
                                       "03/", "03/", "15", "\xEF\xBB\xBF", "\xBB", {"\0", 1}};
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) bytes += pieces[random() % (i % 2 ? 12 : 11)];
        const AgendaText expected = reference(bytes);
        const AgendaText whole = ReadAgendaText(bytes);
        ASSERT_EQ(whole.lines, expected.lines) << i;
        ASSERT_EQ(whole.unreadable, expected.unreadable) << i;
        // The same text read in pieces cut anywhere, empty ones too: inside a
        // CR LF or an LF CR, right after a CR, around a NUL, inside the mark.
        AgendaTextSplitter splitter;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = std::min<std::size_t>(random() % 5, bytes.size() - at);
            splitter.add(std::string_view(bytes).substr(at, size), bytes.size());
            at += size;
        }
        const AgendaText cutText = splitter.finish();
        ASSERT_EQ(cutText.lines, expected.lines) << i;
        ASSERT_EQ(cutText.unreadable, expected.unreadable) << i;
    }
}

// The load digests the file as it reads it; later checks digest it whole.
TEST(AgendaText, DigestInPiecesIsTheWholeTextsDigest) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += "26/12/17 " + std::to_string(i) + "H  x\r\n";
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{7}, std::size_t{65536}, bytes.size()}) {
        PieceDigest digest;
        digest.add("");
        for (std::size_t at = 0; at < bytes.size(); at += size)
            digest.add(std::string_view(bytes).substr(at, size));
        EXPECT_EQ(digest.digest(), DigestOf(bytes)) << size;
    }
    std::string changed = bytes;
    changed[bytes.size() / 2] ^= 1;
    EXPECT_NE(DigestOf(changed), DigestOf(bytes));
    EXPECT_EQ(PieceDigest().digest(), DigestOf(""));
}

TEST(AgendaText, JoinEndsEveryLineWithCrLf) {
    using namespace std::string_literals;
    AgendaList list("fr");
    EXPECT_EQ(JoinAgendaText(list), "");
    list.addAll({"03/03/15 10H  b", "", "03/03/15  9H  a"});
    EXPECT_EQ(JoinAgendaText(list), "\r\n03/03/15  9H  a\r\n03/03/15 10H  b\r\n");
    // The lines that could not be read come last, as they were.
    EXPECT_EQ(JoinAgendaText(list, {"z\0"s, "\0a"s}),
              "\r\n03/03/15  9H  a\r\n03/03/15 10H  b\r\nz\0\r\n\0a\r\n"s);
}

TEST(AgendaFilePath, ReplacesAThreeLetterExtensionElseAppends) {
    EXPECT_EQ(AgendaFile("/opt/calepin/calepin.exe"), fs::path("/opt/calepin/calepin.dat"));
    EXPECT_EQ(AgendaFile("/opt/calepin/calepin"), fs::path("/opt/calepin/calepin.dat"));
    EXPECT_EQ(AgendaFile("/opt/calepin/calepin.sh"), fs::path("/opt/calepin/calepin.sh.dat"));
    EXPECT_EQ(AgendaFile("/opt/cal.v2/calepin"), fs::path("/opt/cal.v2/calepin.dat"));
}

TEST(AgendaFilePath, TitleIsTheNameBeforeTheFirstDotCapitalisedOnce) {
    EXPECT_EQ(ApplicationTitle("/opt/x/CALEPIN.EXE"), "Calepin");
    EXPECT_EQ(ApplicationTitle("/opt/x/calepin.1.04"), "calepin");
    EXPECT_EQ(ApplicationTitle("/opt/x/Calepin"), "Calepin");
}

TEST(AgendaFileIo, SavedFileLoadsBackLineForLine) {
    TempFolder folder;
    const fs::path file = folder.path() / "calepin.dat";
    AgendaList list("fr");
    list.addAll({"03/03/15 10H  D\xE9jeuner", "03/03/15  9HV Caf\xE9", "", "01/01/01  7H  x\x01y"});
    SaveAgendaFile(list, file);
    EXPECT_EQ(ReadBytes(file), JoinAgendaText(list));

    AgendaList loaded("fr");
    EXPECT_TRUE(LoadAgendaFile(loaded, file));
    EXPECT_EQ(ListLines(loaded), ListLines(list));
}

// The days read ahead of the list for the first picture are the list's days,
// a conflict copy's included; a file that is not there has none.
TEST(AgendaFileIo, DaysReadAheadAreTheDaysOfTheLoadedList) {
    TempFolder folder;
    const fs::path file = folder.path() / "calepin.dat";
    EXPECT_FALSE(DayHasRecords(ReadAgendaDays(file), BuildDate(2026, 3, 10)));
    WriteBytes(file, "26/03/10  9H  a\r\n26/03/10 10H  b\r26/03/12  8H  c\n\nshort\r\n");
    WriteBytes(folder.path() / "calepin.sync-conflict-20260301-101500-ABCDEFG.dat",
               "26/03/20  9H  copie\r\n");
    const DayIndex days = ReadAgendaDays(file);
    AgendaList list("fr");
    ASSERT_TRUE(LoadAgendaFile(list, file));
    for (std::uint16_t day = 1; day <= 31; ++day) {
        const TDateTime date = BuildDate(2026, 3, day);
        EXPECT_EQ(DayHasRecords(days, date), DayHasRecords(list, date)) << day;
    }
    EXPECT_TRUE(DayHasRecords(days, BuildDate(2026, 3, 20)));
}

TEST(AgendaFileIo, OtherLineEndsLoadAlikeAndAreWrittenBackWithCrLf) {
    TempFolder folder;
    const fs::path file = folder.path() / "a.dat";
    for (const std::string& bytes : {std::string("03/03/15 10H  b\n03/03/15  9H  a"),
                                     std::string("03/03/15 10H  b\r03/03/15  9H  a\r")}) {
        WriteBytes(file, bytes);
        AgendaList list("fr");
        ASSERT_TRUE(LoadAgendaFile(list, file));
        EXPECT_EQ(ListLines(list), (Lines{"03/03/15  9H  a", "03/03/15 10H  b"}));
        SaveAgendaFile(list, file);
        EXPECT_EQ(ReadBytes(file), "03/03/15  9H  a\r\n03/03/15 10H  b\r\n");
    }
}

TEST(AgendaFileIo, DuplicatesInTheFileAreWrittenOnceTheFirstKept) {
    TempFolder folder;
    const fs::path file = folder.path() / "a.dat";
    WriteBytes(file,
               "03/03/15 10H  Dentiste\r\n03/03/15  9H  a\r\n03/03/15 10H  DENTISTE\r\n"
               "03/03/15  9H  a\r\n");
    AgendaList list("fr");
    ASSERT_TRUE(LoadAgendaFile(list, file));
    SaveAgendaFile(list, file);
    EXPECT_EQ(ReadBytes(file), "03/03/15  9H  a\r\n03/03/15 10H  Dentiste\r\n");
}

// A folder of that name is no missing file: the load says so.
TEST(AgendaFileIo, MissingFileLoadsNothingAFolderOfThatNameIsTold) {
    TempFolder folder;
    AgendaList list("fr");
    EXPECT_FALSE(LoadAgendaFile(list, folder.path() / "none.dat"));
    fs::create_directory(folder.path() / "dir.dat");
    try {
        LoadAgendaFile(list, folder.path() / "dir.dat");
        ADD_FAILURE() << "no error";
    } catch (const AgendaError& error) {
        EXPECT_EQ(std::string(error.what()), "Impossible d'utiliser le fichier \"" +
                                                 (folder.path() / "dir.dat").string() +
                                                 "\". C'est un dossier, pas un fichier ordinaire.");
    }
    EXPECT_TRUE(list.empty());

    WriteBytes(folder.path() / "empty.dat", "");
    EXPECT_TRUE(LoadAgendaFile(list, folder.path() / "empty.dat"));
    EXPECT_TRUE(list.empty());
}

TEST(AgendaFileIo, SaveIntoAMissingFolderReportsTheCreateError) {
    TempFolder folder;
    const fs::path file = folder.path() / "missing" / "calepin.dat";
    AgendaList list("fr");
    list.add("03/03/15  9H  a");
    try {
        SaveAgendaFile(list, file);
        FAIL() << "no error";
    } catch (const AgendaError& error) {
        const std::string expected =
            "Impossible de cr\xC3\xA9"
            "er le fichier \"" +
            file.string() + "\". ";
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
        EXPECT_GT(std::string(error.what()).size(), expected.size());  // the system's reason
    }
    EXPECT_EQ(list.size(), 1u);
}

// A write that fails half-way (here: the file size limit) leaves the old file
// exactly as it was and the list untouched. Works as root too.
TEST(AgendaFileIo, FailedWriteLeavesTheOldFileIntact) {
    TempFolder folder;
    const fs::path file = folder.path() / "calepin.dat";
    WriteBytes(file, "03/03/15  9H  ancien\r\n");
    AgendaList list("fr");
    for (int i = 0; i < 2000; ++i) list.add("03/03/15 10H  ligne " + std::to_string(i));

    std::string message;
    {
        const FileSizeLimit limit(4096);
        try {
            SaveAgendaFile(list, file);
        } catch (const AgendaError& error) {
            message = error.what();
        }
    }

    EXPECT_EQ(message,
              "Erreur d'\xC3\xA9"
              "criture dans le fichier \"" +
                  file.string() + "\". Le fichier est trop volumineux.");
    EXPECT_EQ(ReadBytes(file), "03/03/15  9H  ancien\r\n");
    EXPECT_EQ(list.size(), 2000u);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_EQ(entry.path().filename(), "calepin.dat");  // no temporary left behind
    }
}
