#pragma once
// The engine's message catalogue: every message has a fixed identity and a printf-style format.
// The message layer decides what to do by identity, never by comparing formatted texts.

namespace tarnwick {

enum class RarMessage {
    // messages with an action of their own
    NeedNewerRar,
    UnsupportedFormat,
    CorruptArchive,
    CrcFailedEncrypted,
    StartFromPreviousVolume,
    NoFilesToExtract,
    // recorded as they are formatted
    ReadError,
    WriteError,
    NotEnoughMemory,
    CannotRename,
    CannotCreate,
    CannotOpen,
    CannotCreateFolder,
    FileHeaderCorrupt,
    PathTooLong,
    UnexpectedEnd,
    StreamDataCorrupt,
    InvalidFileName,
    ExtendedAttributesCorrupt,
    CannotGetExtendedAttributes,
    CannotReadContents,
    NtfsOnlyLargeFiles,
    SfxModuleTooOld,
    AlreadyEncrypted,
    CannotEmail,
    PathLengthLimit,
    CannotDelete,
    NotEnoughDiskSpace,
    PackedDataCrcFailed,
    VolumesMissing,
    TooManyVolumes,
    CorruptDataBlock,
    ArchiveHeaderCorrupt,
    CannotModifyOldFormat,
    LockedArchive,
    CannotModifyVolume,
    CannotUpdateSolidWithPassword,
    NotSfxArchive,
    NotRarArchive,
    CannotFindVolume,
    NotFirstVolume,
    BadArchive,
    CrcFailed,
    SfxTooLarge,
    DifferentSets,
    ReconstructionImpossible,
    // ours, not the RAR tools': an entry whose cipher (RAR 2.0 and older) we cannot read, an
    // archive in the format before RAR 1.5, an archive whose engine was lost or stuck before
    // its end (which says nothing of the archive itself), and an entry that holds more data than
    // its header declares
    OldEncryptionUnsupported,
    OldFormatUnsupported,
    NotReadToEnd,
    MoreDataThanDeclared,
    // dropped
    CorruptDataHeaderIgnored,
    UnknownDataHeaderIgnored,
    CorrectingFileName,
    Renaming,
    NotVolume,
    NothingToReconstruct,
    Reconstructing,
    ContinuedInNextVolume,
    FolderScanName,
    PreformattedText,
    PreformattedSystemText,
};

enum class MessageAction {
    Drop,
    RecordCorruptArchive,    // "Corrupt archive: " + archive name
    WrongPassword,           // exit code 12 and a stop; nothing recorded
    RecordWithArchiveName,   // archive name + ": " + text
    RecordUnknownOrDamaged,  // archive name + ": The archive is either in unknown format or
                             // damaged"
    Record,                  // the text as it is
};

struct CatalogueEntry {
    RarMessage id;
    const char* format;  // English; the message layer words it through UiText("RarMessage", ...)
    MessageAction action;
};

const CatalogueEntry& CatalogueEntryOf(RarMessage id);

}  // namespace tarnwick
