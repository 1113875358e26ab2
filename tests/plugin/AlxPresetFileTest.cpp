/*
 * Tests the program and bank preset files built from a state tree's chunks. It checks the fixed
 * big-endian header fields that wrap each chunk, byte-for-byte round trips between chunk, files
 * and fresh instances, and loading one saved program into a chosen slot. It also checks that
 * malformed, unreadable or unwritable files are refused. Each test makes its own StateTree and,
 * where files are involved, a TempFolder that deletes itself at the end of the scope. The helpers
 * read big-endian words and raw text straight out of file bytes, so header fields are compared
 * against fixed offsets rather than through a parser. Every failing load must leave the bank chunk
 * as it was, and every failing save must leave the target's old content and no extra file.
 */
#include "core/AlxModuleState.h"
#include "core/AlxPresetFile.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxStateTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using alxtest::StateTree;

namespace
{
/** A fresh folder under the temporary directory, deleted with its content. */
struct TempFolder
{
    TempFolder()
    {
        // getNonexistentChildFile picks a name not yet present in the temp directory, so each
        // instance works in a folder of its own; the false asks for no bracketed number in the
        // name.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("alx-preset-files", "", false);
        folder.createDirectory();
    }

    // Removing the whole tree lets tests write any number of files without cleaning up each one.
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

// Reads four bytes as an unsigned big-endian word, the byte order of every numeric header field;
// the bytes 00 00 00 3C give 60. There is no bounds check, so callers keep offset + 4 within the
// block.
juce::uint32 bigEndianAt (const juce::MemoryBlock& block, size_t offset)
{
    auto* d = static_cast<const juce::uint8*> (block.getData()) + offset;
    return ((juce::uint32) d[0] << 24) | ((juce::uint32) d[1] << 16) | ((juce::uint32) d[2] << 8) | d[3];
}

// Copies length raw bytes, NULs included, so fixed-width fields such as the 128 zero bytes of the
// bank header can be compared exactly.
std::string textAt (const juce::MemoryBlock& block, size_t offset, size_t length)
{
    return std::string (static_cast<const char*> (block.getData()) + offset, length);
}

std::string replaceAll (std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not rescanned and the loop ends.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);

    return text;
}

juce::MemoryBlock readFile (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** Gives a tree recognisable content: names, per-program values, globals, a property. */
void makeDistinct (StateTree& tree)
{
    // The name mixes multi-byte UTF-8 with characters that are special in XML, so a round trip
    // shows that the text is neither mangled nor left unescaped.
    tree.programs().renameProgram (3, juce::String (juce::CharPointer_UTF8 ("St\xc3\xa4""bs & <more>")));
    tree.programs().renameProgram (127, "Last");
    StateTree::setIndex (tree.programParameter (AlxModuleId::groove, 0, 3), 6);   // Even beats
    StateTree::setIndex (tree.programParameter (AlxModuleId::groove, 2, 3), 30);  // -0.40
    StateTree::setIndex (tree.programParameter (AlxModuleId::arpeggiator, 0, 3), 4);
    StateTree::setIndex (tree.programParameter (AlxModuleId::lfo2, 0, 3), 3);     // Sin
    StateTree::setIndex (tree.programParameter (AlxModuleId::lfo1, 1, 100), 40);
    // Sets a global parameter away from its default of 120, so a later test can see that globals
    // stay out of program files.
    tree.globalParameter (AlxModuleId::transport, 0)->setFloatValue (97.5f, AlxChangeSource::internal, false, false);
    StateTree::setIndex (tree.globalParameter (AlxModuleId::lfoGroup, 0), 1);
    // The last-used bank path is part of the state, so bank round trips must carry it.
    tree.programs().setLastUsedFile (true, "/home/someone/banks/mine.fxb");
}
} // namespace

//==============================================================================
TEST (AlxPresetFile, ProgramAndBankFilesHaveTheirFixedBigEndianHeaders)
{
    TempFolder temp;
    StateTree tree;
    makeDistinct (tree);

    juce::MemoryBlock programChunk, bankChunk;
    tree.root->getProgramState (3, programChunk);
    tree.root->getBankState (bankChunk);

    // Both files are written after the chunks are taken, so the bytes after each header can be
    // compared with those chunks.
    ASSERT_TRUE (tree.root->saveProgramFile (3, temp.file ("p.fxp")));
    ASSERT_TRUE (tree.root->saveBankFile (temp.file ("b.fxb")));

    const auto program = readFile (temp.file ("p.fxp"));
    const auto n = programChunk.getSize();
    // A program file is a 60-byte header followed by the chunk, so a 500-byte chunk gives a
    // 560-byte file.
    ASSERT_EQ (program.getSize(), n + 60);
    EXPECT_EQ (textAt (program, 0, 4), "CcnK");
    // The size field counts everything after itself and the magic before it, which is the total
    // minus 8.
    EXPECT_EQ (bigEndianAt (program, 4), program.getSize() - 8);
    EXPECT_EQ (textAt (program, 8, 4), "FPCh");
    EXPECT_EQ (bigEndianAt (program, 12), 1u);
    EXPECT_EQ (textAt (program, 16, 4), "ZK04");
    EXPECT_EQ (bigEndianAt (program, 20), 1u);
    // The program-file header has three words here: the format version at 12, the chunk version at
    // 20 and a count of 1 at 24, all equal to 1.
    EXPECT_EQ (bigEndianAt (program, 24), 1u);
    EXPECT_EQ (textAt (program, 28, 28), std::string (28, ' ')) << "the root answers no program name";
    EXPECT_EQ (bigEndianAt (program, 56), n);
    EXPECT_EQ (textAt (program, 60, n), alxtest::bytesOf (programChunk));

    const auto bank = readFile (temp.file ("b.fxb"));
    const auto m = bankChunk.getSize();
    // A bank file has a 160-byte header: the same first 28 bytes, 128 zero bytes from offset 28,
    // and the chunk size at 156.
    ASSERT_EQ (bank.getSize(), m + 160);
    EXPECT_EQ (textAt (bank, 0, 4), "CcnK");
    EXPECT_EQ (bigEndianAt (bank, 4), bank.getSize() - 8);
    EXPECT_EQ (textAt (bank, 8, 4), "FBCh");
    EXPECT_EQ (bigEndianAt (bank, 12), 1u);
    EXPECT_EQ (textAt (bank, 16, 4), "ZK04");
    EXPECT_EQ (bigEndianAt (bank, 20), 1u);
    // Unlike the program file, the word at offset 24 of the bank header reads 8.
    EXPECT_EQ (bigEndianAt (bank, 24), 8u);
    EXPECT_EQ (textAt (bank, 28, 128), std::string (128, '\0'));
    EXPECT_EQ (bigEndianAt (bank, 156), m);
    EXPECT_EQ (textAt (bank, 160, m), alxtest::bytesOf (bankChunk));

    // The name field holds the name's first 28 UTF-8 bytes, then blanks.
    juce::MemoryBlock named;
    // Builds the file without a state tree, so the name argument alone decides the name field.
    alxBuildProgramFile (programChunk, named, 0x5a4b3034, "A program name longer than twenty-eight bytes");
    EXPECT_EQ (textAt (named, 28, 28), "A program name longer than t");
    alxBuildProgramFile (programChunk, named, 0x5a4b3034, "Short");
    // The 5 bytes of "Short" plus 23 blanks fill the 28-byte field.
    EXPECT_EQ (textAt (named, 28, 28), "Short" + std::string (23, ' '));
}

TEST (AlxPresetFile, ABankRoundTripsByteForByteThroughChunkBankFileAndProgramFiles)
{
    TempFolder temp;
    StateTree saved;
    makeDistinct (saved);
    // The reference chunk is taken once, and every later path must reproduce it exactly.
    const auto chunk = saved.bankChunk();

    // Chunk -> fresh instance -> chunk.
    StateTree viaChunk;
    // alxApplyBankState takes the raw bytes and a length cast to int.
    ASSERT_TRUE (alxApplyBankState (*viaChunk.root, chunk.data(), (int) chunk.size()));
    EXPECT_EQ (viaChunk.bankChunk(), chunk);

    // Bank file -> fresh instance -> the same bank file.
    ASSERT_TRUE (saved.root->saveBankFile (temp.file ("a.fxb")));
    StateTree viaFile;
    ASSERT_TRUE (viaFile.root->loadBankFile (temp.file ("a.fxb")));
    EXPECT_EQ (viaFile.bankChunk(), chunk);
    ASSERT_TRUE (viaFile.root->saveBankFile (temp.file ("b.fxb")));
    // Saving the loaded bank again must give an identical file, header and all, so nothing is lost
    // or reordered on load.
    EXPECT_EQ (readFile (temp.file ("a.fxb")), readFile (temp.file ("b.fxb")));
    EXPECT_EQ (viaFile.programs().getLastUsedFile (true), "/home/someone/banks/mine.fxb");

    // One program file of every program gives the same file from both instances.
    for (int p : { 0, 3, 100, 127 })
    {
        // Both instances write to a fixed name each time round the loop, so every program's pair
        // of files is compared before the next pair overwrites them.
        ASSERT_TRUE (saved.root->saveProgramFile (p, temp.file ("s.fxp")));
        ASSERT_TRUE (viaFile.root->saveProgramFile (p, temp.file ("v.fxp")));
        EXPECT_EQ (readFile (temp.file ("s.fxp")), readFile (temp.file ("v.fxp"))) << p;
    }
}

TEST (AlxPresetFile, AProgramFileLoadsItsValuesAndNameIntoTheProgramAskedFor)
{
    TempFolder temp;
    StateTree saved;
    makeDistinct (saved);
    ASSERT_TRUE (saved.root->saveProgramFile (3, temp.file ("p.fxp")));

    StateTree loaded;
    // Taken before the load, so the final check proves the load changed the bank.
    const auto untouched = loaded.bankChunk();
    // Program 3 of the saved tree is loaded into slot 9 of a fresh tree.
    ASSERT_TRUE (loaded.root->loadProgramFile (9, temp.file ("p.fxp")));

    EXPECT_EQ (loaded.programs().getProgramName (9), saved.programs().getProgramName (3));
    EXPECT_EQ (loaded.programs().getProgramName (3), "Untitled 3");
    EXPECT_EQ (loaded.programParameter (AlxModuleId::groove, 0, 9)->getValueIndex(), 6);
    EXPECT_EQ (loaded.programParameter (AlxModuleId::groove, 2, 9)->getValueIndex(), 30);
    EXPECT_EQ (loaded.programParameter (AlxModuleId::lfo2, 0, 9)->getValueIndex(), 3);
    // Slot 3 of the loaded tree keeps its fresh value of 0, because only the target slot receives
    // the values.
    EXPECT_EQ (loaded.programParameter (AlxModuleId::groove, 0, 3)->getValueIndex(), 0);

    // Globals do not travel with a program.
    EXPECT_EQ (loaded.globalParameter (AlxModuleId::transport, 0)->getFloatValue(), 120.0f);

    juce::MemoryBlock program9, savedProgram3;
    loaded.root->getProgramState (9, program9);
    saved.root->getProgramState (3, savedProgram3);
    // The chunk labels its program and values with the index, so loading into 9 must give the
    // saved chunk with every 3-label rewritten to 9 and nothing else changed.
    EXPECT_EQ (alxtest::bytesOf (program9), replaceAll (replaceAll (alxtest::bytesOf (savedProgram3), "<pgm i=\"3\"", "<pgm i=\"9\""),
                                                        "<val i=\"3\"", "<val i=\"9\""));
    EXPECT_NE (loaded.bankChunk(), untouched);
}

TEST (AlxPresetFile, MalformedFilesLoadNothingAndReportFailure)
{
    TempFolder temp;
    StateTree source;
    makeDistinct (source);

    juce::MemoryBlock programChunk, bankChunk;
    source.root->getProgramState (3, programChunk);
    source.root->getBankState (bankChunk);

    juce::MemoryBlock programFile, bankFile;
    // The type code comes from the root, as a real save would write it; the empty name gives
    // blanks.
    alxBuildProgramFile (programChunk, programFile, source.root->getTypeCode(), {});
    alxBuildBankFile (bankChunk, bankFile, source.root->getTypeCode());

    // Takes the file by value, writes n big-endian at offset, then truncates or extends the copy
    // to keep bytes, so one call can both lie about a size and cut the file.
    auto withSize = [] (juce::MemoryBlock file, size_t offset, juce::uint32 n, size_t keep)
    {
        auto* d = static_cast<juce::uint8*> (file.getData()) + offset;
        d[0] = (juce::uint8) (n >> 24);
        d[1] = (juce::uint8) (n >> 16);
        d[2] = (juce::uint8) (n >> 8);
        d[3] = (juce::uint8) n;
        file.setSize (keep);
        return file;
    };

    // Overwrites four bytes at offset in a copy; used to spoil the leading magic.
    auto withMagic = [] (juce::MemoryBlock file, size_t offset, const char* magic)
    {
        file.copyFrom (magic, (int) offset, 4);
        return file;
    };

    juce::MemoryBlock rejectedChunk;
    {
        // Only the document's version attribute is changed, so the file is well formed in every
        // other way and the version alone is what gets it refused.
        const auto text = alxtest::replacedOnce (alxtest::bytesOf (bankChunk), "v=\"1.9.", "v=\"2.0.");
        rejectedChunk.append (text.data(), text.size());
    }
    juce::MemoryBlock rejectedBank;
    alxBuildBankFile (rejectedChunk, rejectedBank, source.root->getTypeCode());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool bank;
    };

    // Each case pairs bytes with the loader to try: bank=false goes to the program loader with
    // slot 4.
    const Case cases[] = {
        { "a bank file given to the program loader", bankFile, false },
        { "a program file given to the bank loader", programFile, true },
        { "a wrong chunk magic", withMagic (bankFile, 0, "CcnX"), true },
        { "an empty file", {}, true },
        { "12 bytes", juce::MemoryBlock ("CcnK\0\0\0\0FBCh", 12), true },
        { "a header one byte short", withSize (programFile, 56, 0, 59), false },
        { "chunk size 1000 with 500 bytes of a cut chunk", withSize (programFile, 56, 1000, 560), false },
        { "chunk size 0xFFFFFFFF in a 200-byte file", withSize (bankFile, 156, 0xffffffffu, 200), true },
        { "a negative chunk size", withSize (bankFile, 156, 0x80000000u, bankFile.getSize()), true },
        { "chunk size 0", withSize (bankFile, 156, 0, bankFile.getSize()), true },
        { "a document of version 2.0", rejectedBank, true },
    };

    for (const auto& c : cases)
    {
        // Every case overwrites the same file, so no earlier case can leave state behind.
        const auto file = temp.file ("case");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;

        StateTree tree;
        // A fresh tree per case, so a case that changed state can't affect the next comparison.
        const auto before = tree.bankChunk();

        EXPECT_FALSE (c.bank ? tree.root->loadBankFile (file) : tree.root->loadProgramFile (4, file)) << c.name;
        // Failure must be all-or-nothing: the bank chunk after the failed load equals the one
        // before.
        EXPECT_EQ (tree.bankChunk(), before) << c.name;
    }

    // A complete chunk followed by zeros that the size field overstates still loads: the text
    // ends at its NUL.
    const auto overstated = withSize (programFile, 56, (juce::uint32) programChunk.getSize() + 1000, programFile.getSize());
    // Only the size field differs from the valid file, whose length is kept, so this file passes
    // where the cut chunk of 560 bytes failed.
    ASSERT_TRUE (temp.file ("overstated.fxp").replaceWithData (overstated.getData(), overstated.getSize()));
    StateTree tree;
    EXPECT_TRUE (tree.root->loadProgramFile (4, temp.file ("overstated.fxp")));
    // The name from the saved program 3 appears in slot 4, which shows that the overstated file
    // really loaded.
    EXPECT_EQ (tree.programs().getProgramName (4), source.programs().getProgramName (3));
}

TEST (AlxPresetFile, UnreadableFilesReportFailure)
{
    TempFolder temp;
    StateTree tree;

    // A missing file, a folder and a special file under /proc must each make both loaders return
    // false.
    for (const auto& file : { temp.file ("missing.fxb"), temp.folder, juce::File ("/proc/self/mem") })
    {
        EXPECT_FALSE (tree.root->loadBankFile (file)) << file.getFullPathName();
        EXPECT_FALSE (tree.root->loadProgramFile (0, file)) << file.getFullPathName();
    }
}

TEST (AlxPresetFile, AFailedSaveReportsFailureAndLeavesTheOldFileAndNoTemporaryFile)
{
    TempFolder temp;
    StateTree tree;
    makeDistinct (tree);

    // Targets that cannot be written: below a regular file, or an existing folder.
    const auto plain = temp.file ("plain");
    // A regular file, so a child path below it can't be created.
    ASSERT_TRUE (plain.replaceWithText ("keep"));
    const auto folder = temp.file ("folder");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& target : { plain.getChildFile ("x.fxb"), folder })
    {
        EXPECT_FALSE (tree.root->saveBankFile (target)) << target.getFullPathName();
        EXPECT_FALSE (tree.root->saveProgramFile (1, target)) << target.getFullPathName();
    }

    // The failed saves must not touch what was already at or near the targets.
    EXPECT_EQ (plain.loadFileAsString(), "keep");
    EXPECT_TRUE (folder.isDirectory());

    // A write that fails halfway (the file-size limit stands in for a full disk): the user's
    // file keeps its old content.
    const auto existing = temp.file ("mine.fxb");
    ASSERT_TRUE (existing.replaceWithText ("the old bank"));

    struct rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    struct rlimit small = previous;
    // Lowers only the soft limit, to 100 bytes, below the size of any bank or program file, so
    // each save fails partway.
    small.rlim_cur = 100;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const bool savedBank = tree.root->saveBankFile (existing);
    const bool savedProgram = tree.root->saveProgramFile (3, existing);

    // The limit and the handler are restored before the checks, so a failing assertion can't leave
    // them in place for later tests.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (savedBank);
    EXPECT_FALSE (savedProgram);
    EXPECT_EQ (existing.loadFileAsString(), "the old bank");

    // The folder should hold only plain, folder and mine.fxb.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 3);
    // Counting again with hidden files included must still give 3, so no dot-named leftover
    // exists.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3) << "no temporary file is left behind";
}
