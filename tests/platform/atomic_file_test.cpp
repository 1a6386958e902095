/*
 * Tests a file stream that writes to a temporary and renames it over the target on Commit. The
 * target keeps its old contents until Commit. An uncommitted stream removes its temporary when
 * destroyed, both during exception unwinding and at a plain scope exit. Failures raise
 * EFCreateError when opening and EWriteError when committing. A committed file gets the mode that
 * the umask allows. Each test works in the fixture's dir_ and counts its entries to show that no
 * temporary is left behind.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/exceptions.h"
#include "support/scratch_directory.h"

namespace zazav {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so each comparison sees exactly the bytes that were written.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class AtomicFileTest : public TScratchDirectoryTest {
 protected:
  // Counts only the direct entries of dir_, so an expected value of 1 holds only while dir_
  // contains nothing but what the test itself created.
  size_t EntryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
};

TEST_F(AtomicFileTest, TargetAppearsOnlyOnCommitAndReplacesTheOldFile) {
  const fs::path target = dir_ / "banner.gif";
  std::ofstream(target) << "old contents";
  {
    TAtomicFileStream out(target.string());
    out.WriteBuffer("new", 3);
    EXPECT_EQ(ReadText(target), "old contents");  // not touched while writing
    EXPECT_TRUE(fs::exists(out.TempPath()));
    // The temporary must sit in the target's own directory, which is where the final rename takes
    // place.
    EXPECT_EQ(fs::path(out.TempPath()).parent_path(), dir_);
    out.Commit();
  }
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(EntryCount(), 1u);  // no temporary file left
}

TEST_F(AtomicFileTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  const fs::path target = dir_ / "banner.gif";
  std::ofstream(target) << "old contents";
  try {
    TAtomicFileStream out(target.string());
    out.WriteBuffer("half", 4);
    // Unwinding destroys the stream before Commit is ever called, which is the abandoned path
    // under test.
    throw EAbort();
  } catch (const EAbort&) {
  }
  EXPECT_EQ(ReadText(target), "old contents");
  EXPECT_EQ(EntryCount(), 1u);
  {
    // This stream sees no exception and no Commit, so a plain scope exit must also discard the
    // write and never create the new name.
    TAtomicFileStream out((dir_ / "fresh.gif").string());
    out.WriteBuffer("x", 1);
  }
  EXPECT_FALSE(fs::exists(dir_ / "fresh.gif"));
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, UnwritableTargetsFailClearly) {
  EXPECT_THROW(TAtomicFileStream((dir_ / "missing" / "a.gif").string()), EFCreateError);
  EXPECT_THROW(TAtomicFileStream((dir_.string() + "/")), EFCreateError);
  // A folder in the way of the rename: the commit fails and the temporary file goes away.
  fs::create_directories(dir_ / "taken.gif" / "inside");
  {
    // Opening succeeds because the temporary has a name of its own. Only the rename in Commit runs
    // into the non-empty folder that has the target's name.
    TAtomicFileStream out((dir_ / "taken.gif").string());
    out.WriteBuffer("x", 1);
    EXPECT_THROW(out.Commit(), EWriteError);
  }
  // The one entry left is the taken.gif folder itself, so the temporary was removed after the
  // failed commit.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, NewFileGetsTheUsualPermissions) {
  // The umask is fixed at 022 so the result does not depend on the caller's mask. It is restored
  // right after the commit, before the assertions, so a failing ASSERT that returns early cannot
  // leave the process mask changed.
  const mode_t old = ::umask(022);
  const fs::path target = dir_ / "perm.gif";
  {
    TAtomicFileStream out(target.string());
    out.Commit();
  }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // With umask 022 the usual 0666 loses group and other write, which leaves 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace zazav
