// Replacing the data file: all or nothing, permissions kept, failures told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "SafetyFixture.h"
#include "core/AgendaError.h"
#include "core/AgendaLock.h"
#include "core/AgendaStore.h"
#include "core/AtomicFile.h"
#include "core/Calendar.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    TempFolder folder;
    fs::path file = folder.path() / "calepin.dat";
    const std::string oldText = "03/03/15  9H  ancien\r\n";

    unsigned ModeOf(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F(AtomicFileTest, ReplacesAnyBytesAndLeavesNothingBeside) {
    std::string bytes;
    for (int i = 0; i < 3 * 256; ++i) bytes += static_cast<char>(i % 256);
    bytes += std::string(5'000'000, '\x81');
    ReplaceFileContents(file, bytes);  // a new file
    EXPECT_EQ(ReadWholeFile(file), bytes);
    ReplaceFileContents(file, "");  // an existing one, emptied
    EXPECT_EQ(ReadWholeFile(file), "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"calepin.dat"});
}

// An existing file keeps its mode whatever the umask; a new one is private
// even under a permissive umask.
TEST_F(AtomicFileTest, KeepsPermissionsOfTheOldFileAndMakesNewOnesPrivate) {
    const mode_t mask = ::umask(0);
    WriteBytes(file, oldText);
    ::chmod(file.c_str(), 0664);
    ReplaceFileContents(file, "nouveau\r\n");
    EXPECT_EQ(ModeOf(file), 0664u);

    fs::path fresh = folder.path() / "neuf.dat";
    ReplaceFileContents(fresh, "x");
    ::umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0600u);
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    fs::path real = folder.path() / "ailleurs.dat";
    WriteBytes(real, oldText);
    fs::create_symlink(real, file);
    ReplaceFileContents(file, "nouveau\r\n");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadBytes(real), "nouveau\r\n");
}

TEST_F(AtomicFileTest, MissingFileCannotBeOpened) {
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(file); }),
              "Impossible d'ouvrir le fichier \"" + file.string() +
                  "\". Le fichier spécifié est introuvable.");
}

// A read-only file is refused although the folder would let a rename
// replace it; a read-only folder is refused too. The old file stays whole.
TEST_F(AtomicFileTest, ReadOnlyFileOrFolderIsRefused) {
    for (bool protectFolder : {false, true}) {
        SCOPED_TRACE(protectFolder ? "folder" : "file");
        WriteBytes(file, oldText);
        OpenToEveryone(folder.path());
        ::chmod(file.c_str(), protectFolder ? 0666 : 0644);
        std::string message;
        {
            WriteProtection protection(protectFolder ? folder.path() : file);
            message =
                ErrorOf([&] { ReplaceFileContents(file, "nouveau\r\n"); }, protection.asNobody());
        }
        const std::string expected =
            protectFolder
                ? "Impossible d'enregistrer le fichier \"" + file.string() + "\". Le dossier \"" +
                      folder.path().string() + "\" n'accepte pas l'écriture. "
                : "Impossible de créer le fichier \"" + file.string() + "\". ";
        EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
        EXPECT_EQ(ReadBytes(file), oldText);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"calepin.dat"});
    }
}

// A file size limit cuts the write short: the save must say so and leave the
// old file as it was (the check that a cut copy is never renamed over it).
TEST_F(AtomicFileTest, ShortWriteFailsAndKeepsOldFile) {
    WriteBytes(file, oldText);
    std::string message;
    {
        FileSizeLimit limit(4096);
        message = ErrorOf([&] { ReplaceFileContents(file, std::string(100'000, 'x')); });
    }
    EXPECT_EQ(message, CutShortMessage(file));
    EXPECT_EQ(ReadBytes(file), oldText);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"calepin.dat"});
}

// A file system of 64 KiB on a folder while it lives; mounting needs root.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const fs::path& folder) : folder_(folder) {
        fs::create_directory(folder);
        mounted_ = ::mount("calepin-plein", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path folder_;
    bool mounted_ = false;
};

// A full disk: the message names the file and the reason, and the old file
// stays whole with nothing beside it.
TEST_F(AtomicFileTest, FullDiskSaysSoAndKeepsOldFile) {
    const SmallFileSystem disk(folder.path() / "petit");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path full = folder.path() / "petit" / "calepin.dat";
    WriteBytes(full, oldText);
    EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(full, std::string(200'000, 'x')); }),
              "Erreur d'écriture dans le fichier \"" + full.string() +
                  "\". Plus de place sur le disque.");
    EXPECT_EQ(ReadBytes(full), oldText);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(full.parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"calepin.dat"});
}

// A named pipe or a folder in the data file's place: the load says what is
// wrong, and neither a save nor a replacement writes over it.
TEST_F(AtomicFileTest, NoRegularFileInItsPlaceIsToldAndKept) {
    const struct {
        const char* kind;
        fs::file_type type;
    } cases[] = {{"un tube nommé", fs::file_type::fifo}, {"un dossier", fs::file_type::directory}};
    const TDateTime day = BuildDate(2003, 3, 15);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.type == fs::file_type::fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            fs::create_directory(file);
            WriteBytes(file / "dedans.txt", oldText);
        }
        const std::string told = "Impossible d'utiliser le fichier \"" + file.string() +
                                 "\". C'est " + c.kind + ", pas un fichier ordinaire.";
        Copy copy(file);
        EXPECT_EQ(ErrorOf([&] { copy.load(); }), told);
        EXPECT_EQ(ErrorOf([&] { copy.edit(day, {}, {"03/03/15  9H  nouveau"}); }), told);
        EXPECT_EQ(ErrorOf([&] { ReplaceFileContents(file, "nouveau\r\n"); }), told);
        EXPECT_EQ(fs::symlink_status(file).type(), c.type);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"calepin.dat"});
        if (c.type == fs::file_type::directory) {
            EXPECT_EQ(ReadBytes(file / "dedans.txt"), oldText);
        }
        fs::remove_all(file);
    }
}

// Both the present naming and the one of earlier versions.
TEST_F(AtomicFileTest, RemovesStaleTemporariesButNotAHeldOne) {
    WriteBytes(file, oldText);
    const fs::path held = folder.path() / "~calepin.dat.1000-def.tmp";
    WriteBytes(folder.path() / "~calepin.dat.999-abc.tmp", "coupé");
    WriteBytes(folder.path() / ".calepin.dat.tmp-998-abc", "coupé, ancien nom");
    WriteBytes(held, "en cours");
    WriteBytes(folder.path() / "~autre.dat.1-x.tmp", "pas à nous");
    WriteBytes(folder.path() / "~calepin.dat.notes", "pas un temporaire");
    int writer = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    RemoveStaleTemporaries(file);
    ::close(writer);
    EXPECT_EQ(folder.names(),
              (std::vector<std::string>{"calepin.dat", "~autre.dat.1-x.tmp",
                                        "~calepin.dat.1000-def.tmp", "~calepin.dat.notes"}));
    RemoveStaleTemporaries(file);  // its writer is gone now
    EXPECT_FALSE(fs::exists(held));
    EXPECT_EQ(ReadBytes(file), oldText);
}

// The lock lives in the runtime folder, never beside the file, and a path
// through a link to the same file finds the same lock.
TEST_F(AtomicFileTest, LockHeldByAnotherCopyTimesOut) {
    TempFolder runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    WriteBytes(file, oldText);
    const fs::path link = folder.path() / "lien";
    fs::create_directory_symlink(folder.path(), link);
    {
        AgendaFileLock first(file, kLockPrefix);
        EXPECT_EQ(LockFileOf(file, kLockPrefix).parent_path(), runtime.path());
        EXPECT_EQ(runtime.names().size(), 1u);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"calepin.dat", "lien"}));
        EXPECT_EQ(ErrorOf([&] { AgendaFileLock second(link / "calepin.dat", kLockPrefix, 50); }),
                  "Impossible de créer le fichier \"" + (link / "calepin.dat").string() +
                      "\". Le fichier est utilisé par un autre processus.");
    }
    EXPECT_NE(LockFileOf(file, kLockPrefix), LockFileOf(folder.path() / "autre.dat", kLockPrefix));
    if (old != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Copies of other builds running beside this one must find the same lock:
// for a given path its name stays these very bytes. (The bus name is made
// from the same identity: AgendaBusName's test holds the same digits.)
TEST_F(AtomicFileTest, LockNamesStayTheSameBytes) {
    const std::pair<fs::path, std::string> names[] = {
        {"/calepin-identity/agenda/calepin.dat", "calepin-1b7dd29aed340578.lock"},
        {"/calepin-identity/agenda/../agenda/./calepin.dat", "calepin-1b7dd29aed340578.lock"},
        {"/calepin-identity/Agenda \xC3\xA9t\xC3\xA9/calepin.dat", "calepin-6e32378bd67ad7f4.lock"},
        {"/calepin-identity/Agenda \xE9t\xE9/calepin.dat", "calepin-dfcbed64a37d542c.lock"},
    };
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    for (const auto& [path, name] : names) {
        EXPECT_EQ(LockFileOf(path, kLockPrefix), folder.path() / name) << path;
    }
    if (old != nullptr)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Without a runtime folder the lock goes to a folder of the user's own in the
// temporary folder; one that others may write into is never used.
TEST_F(AtomicFileTest, LockWithoutRuntimeFolderStaysPrivate) {
    TempFolder temporary;
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* oldTemporary = std::getenv("TMPDIR");
    const std::string savedRuntime = oldRuntime != nullptr ? oldRuntime : "";
    const std::string savedTemporary = oldTemporary != nullptr ? oldTemporary : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    const fs::path own = temporary.path() / ("calepin-" + std::to_string(::getuid()));

    WriteBytes(file, oldText);
    { AgendaFileLock lock(file, kLockPrefix); }
    EXPECT_EQ(LockFileOf(file, kLockPrefix).parent_path(), own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(LockFileOf(file, kLockPrefix)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(own, fs::perms::all);
    EXPECT_EQ(LockFileOf(file, kLockPrefix).parent_path(), folder.path());

    if (oldRuntime != nullptr) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (oldTemporary != nullptr)
        ::setenv("TMPDIR", savedTemporary.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
