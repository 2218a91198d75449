/*
 * Holds the one table that gives each RarMessage its English printf-style format and the action
 * the message layer takes on it, and looks a row up by identity. The table is indexed by the
 * enum's integer value, so CatalogueEntryOf is a single array access with no search. Compile-time
 * checks below keep each row at its enumerator's position and make the table end at the last
 * enumerator. Every row whose action is Drop carries a bare literal, and every other row wraps its
 * format in UI_TEXT_NOOP under the same "RarMessage" context that the message layer words formats
 * through.
 */
#include "rar/RarCatalogue.h"

#include <array>
#include <cstddef>

#include "text/UiText.h"

namespace tarnwick {
namespace {

using enum RarMessage;
using enum MessageAction;

// Rows must follow RarMessage exactly: adding a message means adding its enumerator and a row at
// the same position, or the build fails below. The element type and count are deduced from the
// initialisers, so the size check at the end is what ties the count to the enum. Formats keep
// their printf conversions (%s, %d.%d, %-20s), so a changed wording must keep the same
// conversions, in the same order, as the arguments formatted into it.
constexpr std::array kCatalogue = {
    CatalogueEntry{NeedNewerRar, "\nYou need RAR %d.%d to unpack it", Drop},
    CatalogueEntry{UnsupportedFormat,
                   "\nUnsupported archive format. Please update RAR to a newer version.", Drop},
    CatalogueEntry{CorruptArchive,
                   UI_TEXT_NOOP("RarMessage", "Corrupt archive - use 'Repair' command"),
                   RecordCorruptArchive},
    CatalogueEntry{
        CrcFailedEncrypted,
        UI_TEXT_NOOP("RarMessage",
                     "\nCRC failed in the encrypted file %s. Corrupt file or wrong password."),
        WrongPassword},
    CatalogueEntry{
        StartFromPreviousVolume,
        UI_TEXT_NOOP("RarMessage",
                     "\nWARNING: You need to start extraction from a previous volume to unpack %s"),
        RecordWithArchiveName},
    CatalogueEntry{NoFilesToExtract, UI_TEXT_NOOP("RarMessage", "\nNo files to extract"),
                   RecordUnknownOrDamaged},
    CatalogueEntry{ReadError, UI_TEXT_NOOP("RarMessage", "Read error in the file %s"), Record},
    CatalogueEntry{WriteError, UI_TEXT_NOOP("RarMessage", "Write error in the file %s"), Record},
    CatalogueEntry{NotEnoughMemory, UI_TEXT_NOOP("RarMessage", "Not enough memory"), Record},
    CatalogueEntry{CannotRename, UI_TEXT_NOOP("RarMessage", "\nCannot rename %s to %s"), Record},
    CatalogueEntry{CannotCreate, UI_TEXT_NOOP("RarMessage", "\nCannot create %s"), Record},
    CatalogueEntry{CannotOpen, UI_TEXT_NOOP("RarMessage", "\nCannot open %s"), Record},
    CatalogueEntry{CannotCreateFolder, UI_TEXT_NOOP("RarMessage", "\nCannot create directory %s"),
                   Record},
    CatalogueEntry{FileHeaderCorrupt,
                   UI_TEXT_NOOP("RarMessage", "\n%s - the file header is corrupt"), Record},
    CatalogueEntry{PathTooLong, UI_TEXT_NOOP("RarMessage", "\nERROR: Path too long\n"), Record},
    CatalogueEntry{UnexpectedEnd, UI_TEXT_NOOP("RarMessage", "\nUnexpected end of archive"),
                   Record},
    CatalogueEntry{StreamDataCorrupt,
                   UI_TEXT_NOOP("RarMessage", "\nERROR: %s stream data are corrupt\n"), Record},
    CatalogueEntry{InvalidFileName, UI_TEXT_NOOP("RarMessage", "\nERROR: Invalid file name %s"),
                   Record},
    CatalogueEntry{ExtendedAttributesCorrupt,
                   UI_TEXT_NOOP("RarMessage", "\nERROR: %s extended attributes are corrupt\n"),
                   Record},
    CatalogueEntry{CannotGetExtendedAttributes,
                   UI_TEXT_NOOP("RarMessage", "\nERROR: Cannot get extended attributes of %s\n"),
                   Record},
    CatalogueEntry{CannotReadContents, UI_TEXT_NOOP("RarMessage", "\nCannot read contents of %s"),
                   Record},
    CatalogueEntry{
        NtfsOnlyLargeFiles,
        UI_TEXT_NOOP("RarMessage",
                     "\nWrite error: only NTFS file system supports files larger than 4 GB"),
        Record},
    CatalogueEntry{SfxModuleTooOld,
                   UI_TEXT_NOOP("RarMessage",
                                "\nERROR: default SFX module does not support RAR %d.%d archives"),
                   Record},
    CatalogueEntry{
        AlreadyEncrypted,
        UI_TEXT_NOOP("RarMessage", "\nCannot encrypt archive already contained encrypted files"),
        Record},
    CatalogueEntry{CannotEmail, UI_TEXT_NOOP("RarMessage", "\nCannot email the file %s"), Record},
    CatalogueEntry{PathLengthLimit,
                   UI_TEXT_NOOP("RarMessage",
                                "\nTotal path and file name length must not exceed %d characters"),
                   Record},
    CatalogueEntry{CannotDelete, UI_TEXT_NOOP("RarMessage", "\nCannot delete %s"), Record},
    CatalogueEntry{NotEnoughDiskSpace,
                   UI_TEXT_NOOP("RarMessage", "\nERROR: Not enough disk space for %s."), Record},
    CatalogueEntry{PackedDataCrcFailed,
                   UI_TEXT_NOOP("RarMessage", "\n%-20s : packed data CRC failed in volume %s"),
                   Record},
    CatalogueEntry{VolumesMissing, UI_TEXT_NOOP("RarMessage", "\n%d volumes missing"), Record},
    CatalogueEntry{TooManyVolumes,
                   UI_TEXT_NOOP("RarMessage",
                                "\nTotal number of usual and recovery volumes must not exceed 255"),
                   Record},
    CatalogueEntry{CorruptDataBlock, UI_TEXT_NOOP("RarMessage", "\nERROR: Corrupt %s data block"),
                   Record},
    CatalogueEntry{ArchiveHeaderCorrupt,
                   UI_TEXT_NOOP("RarMessage", "\nThe archive header is corrupt"), Record},
    CatalogueEntry{CannotModifyOldFormat,
                   UI_TEXT_NOOP("RarMessage", "\n\nERROR: Cannot modify old format archive"),
                   Record},
    CatalogueEntry{LockedArchive, UI_TEXT_NOOP("RarMessage", "\n\nERROR: Locked archive"), Record},
    CatalogueEntry{CannotModifyVolume,
                   UI_TEXT_NOOP("RarMessage", "\n\nERROR: Cannot modify volume"), Record},
    CatalogueEntry{
        CannotUpdateSolidWithPassword,
        UI_TEXT_NOOP("RarMessage", "\nERROR: Cannot update solid archives with password\n"),
        Record},
    CatalogueEntry{NotSfxArchive, UI_TEXT_NOOP("RarMessage", "\n%s is not SFX archive"), Record},
    CatalogueEntry{NotRarArchive, UI_TEXT_NOOP("RarMessage", "\n%s is not RAR archive"), Record},
    CatalogueEntry{CannotFindVolume, UI_TEXT_NOOP("RarMessage", "\nCannot find volume %s"), Record},
    CatalogueEntry{NotFirstVolume, UI_TEXT_NOOP("RarMessage", "\n%s is not the first volume"),
                   Record},
    CatalogueEntry{BadArchive, UI_TEXT_NOOP("RarMessage", "\nERROR: Bad archive %s\n"), Record},
    CatalogueEntry{CrcFailed, UI_TEXT_NOOP("RarMessage", "\n%-20s - CRC failed"), Record},
    CatalogueEntry{
        SfxTooLarge,
        UI_TEXT_NOOP("RarMessage",
                     "\nWARNING: Too large SFX archive. Windows cannot run the executable file "
                     "exceeding 4 GB."),
        Record},
    CatalogueEntry{DifferentSets,
                   UI_TEXT_NOOP("RarMessage", "\nERROR: %s and %s belong to different sets"),
                   Record},
    CatalogueEntry{ReconstructionImpossible,
                   UI_TEXT_NOOP("RarMessage", "\nReconstruction impossible"), Record},
    CatalogueEntry{OldEncryptionUnsupported,
                   UI_TEXT_NOOP("RarMessage", "\n%s - old RAR 2.0 encryption is not supported"),
                   Record},
    CatalogueEntry{OldFormatUnsupported,
                   UI_TEXT_NOOP("RarMessage", "\n%s - old RAR 1.4 archive format is not supported"),
                   Record},
    CatalogueEntry{
        NotReadToEnd,
        UI_TEXT_NOOP("RarMessage", "\nERROR: The archive %s could not be read to the end\n"),
        Record},
    CatalogueEntry{MoreDataThanDeclared,
                   UI_TEXT_NOOP("RarMessage", "\n%-20s - more data than its header declares"),
                   Record},
    CatalogueEntry{CorruptDataHeaderIgnored, "\nERROR: Corrupt data header found, ignored", Drop},
    CatalogueEntry{UnknownDataHeaderIgnored, "\nWARNING: Unknown data header format, ignored",
                   Drop},
    CatalogueEntry{CorrectingFileName, "\nWARNING: Attempting to correct the invalid file name",
                   Drop},
    CatalogueEntry{Renaming, "\nRenaming %s to %s", Drop},
    CatalogueEntry{NotVolume, "\n%s is not volume", Drop},
    CatalogueEntry{NothingToReconstruct, "\nNothing to reconstruct", Drop},
    CatalogueEntry{Reconstructing, "\nReconstructing...", Drop},
    CatalogueEntry{ContinuedInNextVolume, "\n...         %-56s", Drop},
    CatalogueEntry{FolderScanName, "\n%s%c%s", Drop},
    CatalogueEntry{PreformattedText, "\n%s", Drop},
    CatalogueEntry{PreformattedSystemText, "%s", Drop},
};

// The table is indexed by identity; this proves at build time that it is in enum order.
constexpr bool InEnumOrder() {
    // Runs only at compile time through the static_assert: each row's id, taken as its underlying
    // integer, must equal its index. With no explicit enumerator values, NeedNewerRar is 0 and
    // CorruptArchive is 2, so row 2 must be CorruptArchive.
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        // The first mismatch fails the check: swapping two rows, or leaving one out in the middle,
        // puts id i+1 or some other value at index i.
        if (static_cast<std::size_t>(kCatalogue[i].id) != i) return false;
    }
    // Every row sat at its own index; this alone does not catch rows missing from the end.
    return true;
}
// Makes a misordered table a build error instead of a wrong message picked at run time.
static_assert(InEnumOrder());
// PreformattedSystemText is the last enumerator, so the table must hold exactly one row more than
// its value. This catches rows dropped from the end, which the order check passes.
static_assert(kCatalogue.size() == static_cast<std::size_t>(PreformattedSystemText) + 1);

}  // namespace

// A direct index into the static table, so the returned reference stays valid for the program's
// life. id must be one of the declared enumerators; the two checks above guarantee that each of
// those has its row at that index.
const CatalogueEntry& CatalogueEntryOf(RarMessage id) {
    return kCatalogue[static_cast<std::size_t>(id)];
}

}  // namespace tarnwick
