#include "rar/RarCatalogue.h"

#include <array>
#include <cstddef>

namespace tarnwick {
namespace {

using enum RarMessage;
using enum MessageAction;

constexpr std::array kCatalogue = {
    CatalogueEntry{NeedNewerRar, "\nYou need RAR %d.%d to unpack it", Drop},
    CatalogueEntry{UnsupportedFormat,
                   "\nUnsupported archive format. Please update RAR to a newer version.", Drop},
    CatalogueEntry{CorruptArchive, "Corrupt archive - use 'Repair' command", RecordCorruptArchive},
    CatalogueEntry{CrcFailedEncrypted,
                   "\nCRC failed in the encrypted file %s. Corrupt file or wrong password.",
                   WrongPassword},
    CatalogueEntry{StartFromPreviousVolume,
                   "\nWARNING: You need to start extraction from a previous volume to unpack %s",
                   RecordWithArchiveName},
    CatalogueEntry{NoFilesToExtract, "\nNo files to extract", RecordUnknownOrDamaged},
    CatalogueEntry{ReadError, "Read error in the file %s", Record},
    CatalogueEntry{WriteError, "Write error in the file %s", Record},
    CatalogueEntry{NotEnoughMemory, "Not enough memory", Record},
    CatalogueEntry{CannotRename, "\nCannot rename %s to %s", Record},
    CatalogueEntry{CannotCreate, "\nCannot create %s", Record},
    CatalogueEntry{CannotOpen, "\nCannot open %s", Record},
    CatalogueEntry{CannotCreateFolder, "\nCannot create directory %s", Record},
    CatalogueEntry{FileHeaderCorrupt, "\n%s - the file header is corrupt", Record},
    CatalogueEntry{PathTooLong, "\nERROR: Path too long\n", Record},
    CatalogueEntry{UnexpectedEnd, "\nUnexpected end of archive", Record},
    CatalogueEntry{StreamDataCorrupt, "\nERROR: %s stream data are corrupt\n", Record},
    CatalogueEntry{InvalidFileName, "\nERROR: Invalid file name %s", Record},
    CatalogueEntry{ExtendedAttributesCorrupt, "\nERROR: %s extended attributes are corrupt\n",
                   Record},
    CatalogueEntry{CannotGetExtendedAttributes, "\nERROR: Cannot get extended attributes of %s\n",
                   Record},
    CatalogueEntry{CannotReadContents, "\nCannot read contents of %s", Record},
    CatalogueEntry{NtfsOnlyLargeFiles,
                   "\nWrite error: only NTFS file system supports files larger than 4 GB", Record},
    CatalogueEntry{SfxModuleTooOld,
                   "\nERROR: default SFX module does not support RAR %d.%d archives", Record},
    CatalogueEntry{AlreadyEncrypted, "\nCannot encrypt archive already contained encrypted files",
                   Record},
    CatalogueEntry{CannotEmail, "\nCannot email the file %s", Record},
    CatalogueEntry{PathLengthLimit,
                   "\nTotal path and file name length must not exceed %d characters", Record},
    CatalogueEntry{CannotDelete, "\nCannot delete %s", Record},
    CatalogueEntry{NotEnoughDiskSpace, "\nERROR: Not enough disk space for %s.", Record},
    CatalogueEntry{PackedDataCrcFailed, "\n%-20s : packed data CRC failed in volume %s", Record},
    CatalogueEntry{VolumesMissing, "\n%d volumes missing", Record},
    CatalogueEntry{TooManyVolumes,
                   "\nTotal number of usual and recovery volumes must not exceed 255", Record},
    CatalogueEntry{CorruptDataBlock, "\nERROR: Corrupt %s data block", Record},
    CatalogueEntry{ArchiveHeaderCorrupt, "\nThe archive header is corrupt", Record},
    CatalogueEntry{CannotModifyOldFormat, "\n\nERROR: Cannot modify old format archive", Record},
    CatalogueEntry{LockedArchive, "\n\nERROR: Locked archive", Record},
    CatalogueEntry{CannotModifyVolume, "\n\nERROR: Cannot modify volume", Record},
    CatalogueEntry{CannotUpdateSolidWithPassword,
                   "\nERROR: Cannot update solid archives with password\n", Record},
    CatalogueEntry{NotSfxArchive, "\n%s is not SFX archive", Record},
    CatalogueEntry{NotRarArchive, "\n%s is not RAR archive", Record},
    CatalogueEntry{CannotFindVolume, "\nCannot find volume %s", Record},
    CatalogueEntry{NotFirstVolume, "\n%s is not the first volume", Record},
    CatalogueEntry{BadArchive, "\nERROR: Bad archive %s\n", Record},
    CatalogueEntry{CrcFailed, "\n%-20s - CRC failed", Record},
    CatalogueEntry{SfxTooLarge,
                   "\nWARNING: Too large SFX archive. Windows cannot run the executable file "
                   "exceeding 4 GB.",
                   Record},
    CatalogueEntry{DifferentSets, "\nERROR: %s and %s belong to different sets", Record},
    CatalogueEntry{ReconstructionImpossible, "\nReconstruction impossible", Record},
    CatalogueEntry{OldEncryptionUnsupported, "\n%s - old RAR 2.0 encryption is not supported",
                   Record},
    CatalogueEntry{OldFormatUnsupported, "\n%s - old RAR 1.4 archive format is not supported",
                   Record},
    CatalogueEntry{NotReadToEnd, "\nERROR: The archive %s could not be read to the end\n", Record},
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
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
        if (static_cast<std::size_t>(kCatalogue[i].id) != i) return false;
    }
    return true;
}
static_assert(InEnumOrder());
static_assert(kCatalogue.size() == static_cast<std::size_t>(PreformattedSystemText) + 1);

}  // namespace

const CatalogueEntry& CatalogueEntryOf(RarMessage id) {
    return kCatalogue[static_cast<std::size_t>(id)];
}

}  // namespace tarnwick
