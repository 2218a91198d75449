<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Choosers</name>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Ordner zum Packen in eine ZIP-Datei auswählen</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Select a RAR file to unpack</source>
        <translation>RAR-Datei zum Entpacken auswählen</translation>
    </message>
    <message>
        <source>RAR files (*.rar)</source>
        <translation>RAR-Dateien (*.rar)</translation>
    </message>
    <message>
        <source>Select a ZIP file to unpack</source>
        <translation>ZIP-Datei zum Entpacken auswählen</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>ZIP-Dateien (*.zip)</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Datei zum Packen in eine ZIP-Datei auswählen</translation>
    </message>
    <message>
        <source>Rar files (*.rar)</source>
        <translation>RAR-Dateien (*.rar)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>ZIP-Dateien (*.zip)</translation>
    </message>
</context>
<context>
    <name>FileAction</name>
    <message>
        <source>Cannot open</source>
        <translation>Fehler beim Öffnen von</translation>
    </message>
    <message>
        <source>Cannot read</source>
        <translation>Fehler beim Lesen von</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>Fehler beim Schreiben von</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Fehler beim Erstellen von</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the file shrank while packing</source>
        <translation>die Datei ist beim Packen kleiner geworden</translation>
    </message>
    <message>
        <source>the link changed while packing</source>
        <translation>die Verknüpfung hat sich beim Packen geändert</translation>
    </message>
    <message>
        <source>Cannot replace</source>
        <translation>Fehler beim Ersetzen von</translation>
    </message>
    <message>
        <source>Cannot remove</source>
        <translation>Fehler beim Entfernen von</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
</context>
<context>
    <name>Output</name>
    <message>
        <source>Cannot write</source>
        <translation>Fehler beim Schreiben von</translation>
    </message>
    <message>
        <source>Not enough free space in</source>
        <translation>Nicht genug freier Speicherplatz in</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Fehler beim Erstellen von</translation>
    </message>
    <message>
        <source>a link is in the way</source>
        <translation>eine Verknüpfung ist im Weg</translation>
    </message>
    <message>
        <source>a folder is in the way</source>
        <translation>ein Ordner ist im Weg</translation>
    </message>
    <message>
        <source>a file is in the way</source>
        <translation>eine Datei ist im Weg</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Nicht näher bezeichneter Fehler</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>the name leads outside the destination</source>
        <translation>der Name führt aus dem Zielordner hinaus</translation>
    </message>
    <message>
        <source>the name names no file or folder</source>
        <translation>der Name bezeichnet weder eine Datei noch einen Ordner</translation>
    </message>
    <message>
        <source>the link leads outside the destination, to %1</source>
        <translation>die Verknüpfung führt aus dem Zielordner hinaus, nach %1</translation>
    </message>
    <message>
        <source>the file it repeats was not unpacked: %1</source>
        <translation>die Datei, die sie wiederholt, wurde nicht entpackt: %1</translation>
    </message>
    <message>
        <source>unpacking needs %1 bytes, only %2 bytes are free</source>
        <translation>zum Entpacken werden %1 Bytes benötigt, frei sind nur %2 Bytes</translation>
    </message>
    <message>
        <source>more data than its header declares (%1 bytes)</source>
        <translation>mehr Daten, als sein Kopf angibt (%1 Bytes)</translation>
    </message>
    <message>
        <source>Not enough disk space for %1.</source>
        <translation>Nicht genug Speicherplatz für %1.</translation>
    </message>
    <message numerus="yes">
        <source>Unpacking stopped: %n entry was not unpacked.</source>
        <comment>Unpacking stopped: %n entries were not unpacked.</comment>
        <translation>
            <numerusform>Entpacken abgebrochen: %n Eintrag wurde nicht entpackt.</numerusform>
            <numerusform>Entpacken abgebrochen: %n Einträge wurden nicht entpackt.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PackingReport</name>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weitere</translation>
    </message>
    <message>
        <source>Left out of the Zip file, being neither a file, a folder nor a link: %1</source>
        <translation>Nicht in die ZIP-Datei aufgenommen, weil weder Datei noch Ordner noch Verknüpfung: %1</translation>
    </message>
    <message>
        <source>Changed while being packed, so the Zip file may not hold its latest content: %1</source>
        <translation>Beim Packen geändert, die ZIP-Datei enthält daher womöglich nicht den neuesten Inhalt: %1</translation>
    </message>
    <message>
        <source>The older file %1 was moved to the Trash</source>
        <translation>Die ältere Datei %1 wurde in den Papierkorb verschoben</translation>
    </message>
    <message>
        <source>The older file %1 was kept as %2</source>
        <translation>Die ältere Datei %1 wurde als %2 aufbewahrt</translation>
    </message>
</context>
<context>
    <name>RarMessage</name>
    <message>
        <source>Corrupt archive - use &apos;Repair&apos; command</source>
        <translation>Beschädigtes Archiv – verwenden Sie den Befehl „Reparieren“</translation>
    </message>
    <message>
        <source>
CRC failed in the encrypted file %s. Corrupt file or wrong password.</source>
        <translation>
CRC-Fehler in der verschlüsselten Datei %s. Datei beschädigt oder Passwort falsch.</translation>
    </message>
    <message>
        <source>
WARNING: You need to start extraction from a previous volume to unpack %s</source>
        <translation>
WARNUNG: Um %s zu entpacken, müssen Sie mit einem früheren Teil beginnen</translation>
    </message>
    <message>
        <source>
No files to extract</source>
        <translation>
Keine Dateien zum Entpacken</translation>
    </message>
    <message>
        <source>Read error in the file %s</source>
        <translation>Lesefehler in der Datei %s</translation>
    </message>
    <message>
        <source>Write error in the file %s</source>
        <translation>Schreibfehler in der Datei %s</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>
Cannot rename %s to %s</source>
        <translation>
%s kann nicht in %s umbenannt werden</translation>
    </message>
    <message>
        <source>
Cannot create %s</source>
        <translation>
%s kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>
Cannot open %s</source>
        <translation>
%s kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>
Cannot create directory %s</source>
        <translation>
Ordner %s kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>
%s - the file header is corrupt</source>
        <translation>
%s – der Dateikopf ist beschädigt</translation>
    </message>
    <message>
        <source>
ERROR: Path too long
</source>
        <translation>
FEHLER: Pfad zu lang
</translation>
    </message>
    <message>
        <source>
Unexpected end of archive</source>
        <translation>
Unerwartetes Ende des Archivs</translation>
    </message>
    <message>
        <source>
ERROR: %s stream data are corrupt
</source>
        <translation>
FEHLER: Die Datenströme von %s sind beschädigt
</translation>
    </message>
    <message>
        <source>
ERROR: Invalid file name %s</source>
        <translation>
FEHLER: Ungültiger Dateiname %s</translation>
    </message>
    <message>
        <source>
ERROR: %s extended attributes are corrupt
</source>
        <translation>
FEHLER: Die erweiterten Attribute von %s sind beschädigt
</translation>
    </message>
    <message>
        <source>
ERROR: Cannot get extended attributes of %s
</source>
        <translation>
FEHLER: Die erweiterten Attribute von %s können nicht gelesen werden
</translation>
    </message>
    <message>
        <source>
Cannot read contents of %s</source>
        <translation>
Der Inhalt von %s kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>
Write error: only NTFS file system supports files larger than 4 GB</source>
        <translation>
Schreibfehler: Nur das Dateisystem NTFS unterstützt Dateien über 4 GB</translation>
    </message>
    <message>
        <source>
ERROR: default SFX module does not support RAR %d.%d archives</source>
        <translation>
FEHLER: Das Standard-SFX-Modul unterstützt keine Archive von RAR %d.%d</translation>
    </message>
    <message>
        <source>
Cannot encrypt archive already contained encrypted files</source>
        <translation>
Ein Archiv, das bereits verschlüsselte Dateien enthält, kann nicht verschlüsselt werden</translation>
    </message>
    <message>
        <source>
Cannot email the file %s</source>
        <translation>
Die Datei %s kann nicht per E-Mail versendet werden</translation>
    </message>
    <message>
        <source>
Total path and file name length must not exceed %d characters</source>
        <translation>
Pfad und Dateiname dürfen zusammen höchstens %d Zeichen lang sein</translation>
    </message>
    <message>
        <source>
Cannot delete %s</source>
        <translation>
%s kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>
ERROR: Not enough disk space for %s.</source>
        <translation>
FEHLER: Nicht genug Speicherplatz für %s.</translation>
    </message>
    <message>
        <source>
%-20s : packed data CRC failed in volume %s</source>
        <translation>
%-20s : CRC-Fehler der gepackten Daten im Teil %s</translation>
    </message>
    <message>
        <source>
%d volumes missing</source>
        <translation>
%d Teile fehlen</translation>
    </message>
    <message>
        <source>
Total number of usual and recovery volumes must not exceed 255</source>
        <translation>
Es darf insgesamt höchstens 255 normale und Wiederherstellungsteile geben</translation>
    </message>
    <message>
        <source>
ERROR: Corrupt %s data block</source>
        <translation>
FEHLER: Beschädigter Datenblock %s</translation>
    </message>
    <message>
        <source>
The archive header is corrupt</source>
        <translation>
Der Archivkopf ist beschädigt</translation>
    </message>
    <message>
        <source>

ERROR: Cannot modify old format archive</source>
        <translation>

FEHLER: Archive im alten Format können nicht geändert werden</translation>
    </message>
    <message>
        <source>

ERROR: Locked archive</source>
        <translation>

FEHLER: Gesperrtes Archiv</translation>
    </message>
    <message>
        <source>

ERROR: Cannot modify volume</source>
        <translation>

FEHLER: Ein Teil eines mehrteiligen Archivs kann nicht geändert werden</translation>
    </message>
    <message>
        <source>
ERROR: Cannot update solid archives with password
</source>
        <translation>
FEHLER: Solid-Archive mit Passwort können nicht aktualisiert werden
</translation>
    </message>
    <message>
        <source>
%s is not SFX archive</source>
        <translation>
%s ist kein SFX-Archiv</translation>
    </message>
    <message>
        <source>
%s is not RAR archive</source>
        <translation>
%s ist kein RAR-Archiv</translation>
    </message>
    <message>
        <source>
Cannot find volume %s</source>
        <translation>
Teil %s nicht gefunden</translation>
    </message>
    <message>
        <source>
%s is not the first volume</source>
        <translation>
%s ist nicht der erste Teil</translation>
    </message>
    <message>
        <source>
ERROR: Bad archive %s
</source>
        <translation>
FEHLER: Fehlerhaftes Archiv %s
</translation>
    </message>
    <message>
        <source>
%-20s - CRC failed</source>
        <translation>
%-20s – CRC-Fehler</translation>
    </message>
    <message>
        <source>
WARNING: Too large SFX archive. Windows cannot run the executable file exceeding 4 GB.</source>
        <translation>
WARNUNG: SFX-Archiv zu groß. Windows kann keine ausführbaren Dateien über 4 GB starten.</translation>
    </message>
    <message>
        <source>
ERROR: %s and %s belong to different sets</source>
        <translation>
FEHLER: %s und %s gehören zu verschiedenen Archiven</translation>
    </message>
    <message>
        <source>
Reconstruction impossible</source>
        <translation>
Wiederherstellung nicht möglich</translation>
    </message>
    <message>
        <source>
%s - old RAR 2.0 encryption is not supported</source>
        <translation>
%s – die alte Verschlüsselung von RAR 2.0 wird nicht unterstützt</translation>
    </message>
    <message>
        <source>
%s - old RAR 1.4 archive format is not supported</source>
        <translation>
%s – das alte Archivformat von RAR 1.4 wird nicht unterstützt</translation>
    </message>
    <message>
        <source>
ERROR: The archive %s could not be read to the end
</source>
        <translation>
FEHLER: Das Archiv %s konnte nicht bis zum Ende gelesen werden
</translation>
    </message>
    <message>
        <source>Unhandled unrar exit code</source>
        <translation>Unbekannter Rückgabewert von unrar</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Corrupt archive: %1</source>
        <translation>Beschädigtes Archiv: %1</translation>
    </message>
    <message>
        <source>%1: The archive is either in unknown format or damaged</source>
        <translation>%1: Das Archiv hat ein unbekanntes Format oder ist beschädigt</translation>
    </message>
    <message>
        <source>
%-20s - more data than its header declares</source>
        <translation>
%-20s - mehr Daten, als sein Kopf angibt</translation>
    </message>
</context>
<context>
    <name>SetAside</name>
    <message numerus="yes">
        <source>%n older file with other content moved to the Trash: </source>
        <comment>%n older files with other content moved to the Trash: </comment>
        <translation>
            <numerusform>%n ältere Datei mit anderem Inhalt in den Papierkorb verschoben: </numerusform>
            <numerusform>%n ältere Dateien mit anderem Inhalt in den Papierkorb verschoben: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older file with other content kept beside the new ones as &quot;older copy&quot;: </source>
        <comment>%n older files with other content kept beside the new ones as &quot;older copy&quot;: </comment>
        <translation>
            <numerusform>%n ältere Datei mit anderem Inhalt neben den neuen als „older copy“ behalten: </numerusform>
            <numerusform>%n ältere Dateien mit anderem Inhalt neben den neuen als „older copy“ behalten: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older file with other content set aside, %1 in the Trash and %2 beside the new ones: </source>
        <comment>%n older files with other content set aside, %1 in the Trash and %2 beside the new ones: </comment>
        <translation>
            <numerusform>%n ältere Datei mit anderem Inhalt beiseitegelegt, %1 im Papierkorb und %2 neben den neuen: </numerusform>
            <numerusform>%n ältere Dateien mit anderem Inhalt beiseitegelegt, %1 im Papierkorb und %2 neben den neuen: </numerusform>
        </translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weitere</translation>
    </message>
</context>
<context>
    <name>ZipCause</name>
    <message>
        <source>Not super-user.</source>
        <translation>Keine Administratorrechte.</translation>
    </message>
    <message>
        <source>No such file or directory.</source>
        <translation>Datei oder Ordner nicht gefunden.</translation>
    </message>
    <message>
        <source>Interrupted system call.</source>
        <translation>Systemaufruf unterbrochen.</translation>
    </message>
    <message>
        <source>I/O error.</source>
        <translation>Ein-/Ausgabefehler.</translation>
    </message>
    <message>
        <source>No such device or address.</source>
        <translation>Gerät oder Adresse nicht gefunden.</translation>
    </message>
    <message>
        <source>Bad file number.</source>
        <translation>Ungültige Dateinummer.</translation>
    </message>
    <message>
        <source>Not enough space.</source>
        <translation>Nicht genug Speicher.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Zugriff verweigert.</translation>
    </message>
    <message>
        <source>Bad address.</source>
        <translation>Ungültige Adresse.</translation>
    </message>
    <message>
        <source>File exists.</source>
        <translation>Datei existiert bereits.</translation>
    </message>
    <message>
        <source>Cross-device link.</source>
        <translation>Verknüpfung über Gerätegrenzen hinweg.</translation>
    </message>
    <message>
        <source>No such device.</source>
        <translation>Gerät nicht gefunden.</translation>
    </message>
    <message>
        <source>Not a directory.</source>
        <translation>Kein Ordner.</translation>
    </message>
    <message>
        <source>Is a directory.</source>
        <translation>Ist ein Ordner.</translation>
    </message>
    <message>
        <source>Invalid argument.</source>
        <translation>Ungültiges Argument.</translation>
    </message>
    <message>
        <source>File table overflow.</source>
        <translation>Dateitabelle voll.</translation>
    </message>
    <message>
        <source>Too many open files.</source>
        <translation>Zu viele geöffnete Dateien.</translation>
    </message>
    <message>
        <source>File too large.</source>
        <translation>Datei zu groß.</translation>
    </message>
    <message>
        <source>No space left on device.</source>
        <translation>Kein Speicherplatz mehr auf dem Gerät.</translation>
    </message>
    <message>
        <source>Illegal seek.</source>
        <translation>Unzulässige Positionierung.</translation>
    </message>
    <message>
        <source>Read-only file system.</source>
        <translation>Schreibgeschütztes Dateisystem.</translation>
    </message>
    <message>
        <source>Damaged or not a zip file.</source>
        <translation>Beschädigt oder keine ZIP-Datei.</translation>
    </message>
    <message>
        <source>Crc is mismatched.</source>
        <translation>CRC stimmt nicht überein.</translation>
    </message>
    <message>
        <source>There is no spanned archive callback object set.</source>
        <translation>Für das mehrteilige Archiv ist kein Rückrufobjekt gesetzt.</translation>
    </message>
    <message>
        <source>The volume size was not defined for a split archive.</source>
        <translation>Für das geteilte Archiv wurde keine Teilgröße festgelegt.</translation>
    </message>
    <message>
        <source>Volume change aborted in a segmented archive.</source>
        <translation>Teilwechsel im segmentierten Archiv abgebrochen.</translation>
    </message>
    <message>
        <source>Action aborted.</source>
        <translation>Vorgang abgebrochen.</translation>
    </message>
    <message>
        <source>Action aborted safely.</source>
        <translation>Vorgang sicher abgebrochen.</translation>
    </message>
    <message>
        <source>The device selected for the spanned archive is not removable.</source>
        <translation>Das für das mehrteilige Archiv gewählte Gerät ist kein Wechseldatenträger.</translation>
    </message>
    <message>
        <source>The limit of the maximum number of volumes has been reached.</source>
        <translation>Die Höchstzahl an Teilen ist erreicht.</translation>
    </message>
    <message>
        <source>The limit of the maximum number of files in an archive has been reached.</source>
        <translation>Die Höchstzahl an Dateien in einem Archiv ist erreicht.</translation>
    </message>
    <message>
        <source>The filename, the comment or local or central extra field of the file added to the archive is too long.</source>
        <translation>Der Dateiname, der Kommentar oder ein lokales oder zentrales Zusatzfeld der hinzugefügten Datei ist zu lang.</translation>
    </message>
    <message>
        <source>The file size is too large to be supported.</source>
        <translation>Die Datei ist zu groß, um unterstützt zu werden.</translation>
    </message>
    <message>
        <source>An incorrect password set for the file being decrypted.</source>
        <translation>Für die zu entschlüsselnde Datei wurde ein falsches Passwort angegeben.</translation>
    </message>
    <message>
        <source>The directory with a non-zero size found while testing.</source>
        <translation>Beim Prüfen wurde ein Ordner mit einer Größe ungleich null gefunden.</translation>
    </message>
    <message>
        <source>An internal error.</source>
        <translation>Ein interner Fehler.</translation>
    </message>
    <message>
        <source>Cannot create a file for the specified platform.</source>
        <translation>Für die angegebene Plattform kann keine Datei erstellt werden.</translation>
    </message>
    <message>
        <source>The central directory was not found in the archive (or you were trying to open not the last volume of a segmented archive).</source>
        <translation>Das zentrale Verzeichnis wurde im Archiv nicht gefunden (oder es wurde nicht der letzte Teil eines segmentierten Archivs geöffnet).</translation>
    </message>
    <message>
        <source>The Zip64 central directory signature was not found in the archive where expected.</source>
        <translation>Die Signatur des zentralen Zip64-Verzeichnisses wurde nicht an der erwarteten Stelle im Archiv gefunden.</translation>
    </message>
    <message>
        <source>The number of bytes before a zip archive must be zero in the Zip64 format.</source>
        <translation>Im Zip64-Format dürfen vor einem ZIP-Archiv keine Bytes stehen.</translation>
    </message>
    <message>
        <source>Mismatched authentication code in WinZip AEC decrypted data.</source>
        <translation>Der Authentifizierungscode der mit WinZip AES entschlüsselten Daten stimmt nicht überein.</translation>
    </message>
    <message>
        <source>Zlib library error (end of stream).</source>
        <translation>Fehler der Zlib-Bibliothek (Ende des Datenstroms).</translation>
    </message>
    <message>
        <source>Zlib library error (stream error).</source>
        <translation>Fehler der Zlib-Bibliothek (Datenstromfehler).</translation>
    </message>
    <message>
        <source>Zlib library error (data error).</source>
        <translation>Fehler der Zlib-Bibliothek (Datenfehler).</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>Nicht genug Arbeitsspeicher.</translation>
    </message>
    <message>
        <source>Zlib library error (buffer error).</source>
        <translation>Fehler der Zlib-Bibliothek (Pufferfehler).</translation>
    </message>
    <message>
        <source>Zlib library error (version error).</source>
        <translation>Fehler der Zlib-Bibliothek (Versionsfehler).</translation>
    </message>
    <message>
        <source>Bzlib library sequence error.</source>
        <translation>Reihenfolgefehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library parameters error.</source>
        <translation>Parameterfehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library memory error.</source>
        <translation>Speicherfehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library data error.</source>
        <translation>Datenfehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library error (invalid magic value).</source>
        <translation>Fehler der Bzlib-Bibliothek (ungültige Kennung).</translation>
    </message>
    <message>
        <source>Bzlib library IO error.</source>
        <translation>Ein-/Ausgabefehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library error (unexpected EOF).</source>
        <translation>Fehler der Bzlib-Bibliothek (unerwartetes Dateiende).</translation>
    </message>
    <message>
        <source>Bzlib library error (buffer full).</source>
        <translation>Fehler der Bzlib-Bibliothek (Puffer voll).</translation>
    </message>
    <message>
        <source>Bzlib library configuration error.</source>
        <translation>Konfigurationsfehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Bzlib library internal error.</source>
        <translation>Interner Fehler der Bzlib-Bibliothek.</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Nicht näher bezeichneter Fehler</translation>
    </message>
    <message>
        <source>A file error occurred</source>
        <translation>Ein Dateifehler ist aufgetreten</translation>
    </message>
    <message>
        <source>Error while removing a file</source>
        <translation>Fehler beim Entfernen einer Datei</translation>
    </message>
    <message>
        <source>Error while renaming a file</source>
        <translation>Fehler beim Umbenennen einer Datei</translation>
    </message>
    <message>
        <source>%1 (%2).</source>
        <translation>%1 (%2).</translation>
    </message>
    <message>
        <source>%1 (entry &quot;%2&quot;)</source>
        <translation>%1 (Eintrag „%2“)</translation>
    </message>
</context>
<context>
    <name>ZipWorker</name>
    <message>
        <source>Error trying to create Zip file.</source>
        <translation>Fehler beim Erstellen der ZIP-Datei.</translation>
    </message>
    <message>
        <source>These entries were not unpacked: </source>
        <translation>Diese Einträge wurden nicht entpackt: </translation>
    </message>
    <message>
        <source>Unknown error trying to create %1</source>
        <translation>Unbekannter Fehler beim Erstellen von %1</translation>
    </message>
    <message>
        <source>%1 (compression or encryption method not supported)</source>
        <translation>%1 (Kompressions- oder Verschlüsselungsverfahren nicht unterstützt)</translation>
    </message>
    <message>
        <source>%1 (not a regular file)</source>
        <translation>%1 (keine gewöhnliche Datei)</translation>
    </message>
    <message>
        <source>Unknown error trying to process %1</source>
        <translation>Unbekannter Fehler beim Verarbeiten von %1</translation>
    </message>
</context>
<context>
    <name>tarnwick::CPWDialog</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Diese Datei ist passwortgeschützt.</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Bitte geben Sie unten ein Passwort ein:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Passwort erforderlich</translation>
    </message>
    <message>
        <source>You entered the wrong password.</source>
        <translation>Sie haben ein falsches Passwort eingegeben.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Geben Sie ein Passwort ein</translation>
    </message>
</context>
<context>
    <name>tarnwick::CVelmoraCompact</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>ZIP-Datei wird erstellt</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Falscher Dateityp</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Erfolgreich abgeschlossen</translation>
    </message>
</context>
<context>
    <name>tarnwick::CVelmoraZipRarDlg</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>ZIP- oder RAR-Datei entpacken</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>ZIP erstellen</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Tipp</translation>
    </message>
    <message>
        <source>Unpack ZIP file</source>
        <translation>ZIP-Datei entpacken</translation>
    </message>
    <message>
        <source>Unpack RAR file</source>
        <translation>RAR-Datei entpacken</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>ZIP aus Datei erstellen</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>ZIP aus Ordner erstellen</translation>
    </message>
    <message>
        <source>Show me the ZIP in windows explorer when it&apos;s done</source>
        <translation>ZIP-Datei danach im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Show me the result in windows explorer when it&apos;s done</source>
        <translation>Ergebnis danach im Dateimanager zeigen</translation>
    </message>
    <message>
        <source>Click one of these buttons and select a file to unpack</source>
        <translation>Schaltfläche anklicken und eine Datei zum Entpacken wählen</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Schaltfläche anklicken, um ein ZIP aus Datei oder Ordner zu erstellen</translation>
    </message>
    <message>
        <source>If you see a file with this image, you only have to double-click it to unpack the file</source>
        <translation>Eine Datei mit diesem Bild entpacken Sie einfach per Doppelklick</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei ausgewählt</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Kein Ordner ausgewählt</translation>
    </message>
</context>
</TS>
