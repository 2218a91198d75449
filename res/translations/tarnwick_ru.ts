<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Choosers</name>
    <message>
        <source>Select a folder to compress into a zip file</source>
        <translation>Выберите папку для упаковки в ZIP-файл</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Все файлы (*)</translation>
    </message>
    <message>
        <source>Select a RAR file to unpack</source>
        <translation>Выберите RAR-файл для распаковки</translation>
    </message>
    <message>
        <source>RAR files (*.rar)</source>
        <translation>RAR-файлы (*.rar)</translation>
    </message>
    <message>
        <source>Select a ZIP file to unpack</source>
        <translation>Выберите ZIP-файл для распаковки</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>ZIP-файлы (*.zip)</translation>
    </message>
    <message>
        <source>Select a file to compress into a zip file</source>
        <translation>Выберите файл для упаковки в ZIP-файл</translation>
    </message>
    <message>
        <source>Rar files (*.rar)</source>
        <translation>RAR-файлы (*.rar)</translation>
    </message>
    <message>
        <source>Zip files (*.zip)</source>
        <translation>ZIP-файлы (*.zip)</translation>
    </message>
</context>
<context>
    <name>FileAction</name>
    <message>
        <source>Cannot open</source>
        <translation>Не удалось открыть</translation>
    </message>
    <message>
        <source>Cannot read</source>
        <translation>Не удалось прочитать</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>Не удалось записать</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Не удалось создать</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>the file shrank while packing</source>
        <translation>файл уменьшился во время упаковки</translation>
    </message>
    <message>
        <source>the link changed while packing</source>
        <translation>ссылка изменилась во время упаковки</translation>
    </message>
    <message>
        <source>Cannot replace</source>
        <translation>Не удалось заменить</translation>
    </message>
    <message>
        <source>Cannot remove</source>
        <translation>Не удалось удалить</translation>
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
        <translation>Не удалось записать</translation>
    </message>
    <message>
        <source>Not enough free space in</source>
        <translation>Недостаточно свободного места в</translation>
    </message>
    <message>
        <source>Cannot create</source>
        <translation>Не удалось создать</translation>
    </message>
    <message>
        <source>a link is in the way</source>
        <translation>мешает ссылка</translation>
    </message>
    <message>
        <source>a folder is in the way</source>
        <translation>мешает папка</translation>
    </message>
    <message>
        <source>a file is in the way</source>
        <translation>мешает файл</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>the name leads outside the destination</source>
        <translation>имя ведёт за пределы папки назначения</translation>
    </message>
    <message>
        <source>the name names no file or folder</source>
        <translation>имя не указывает ни на файл, ни на папку</translation>
    </message>
    <message>
        <source>the link leads outside the destination, to %1</source>
        <translation>ссылка ведёт за пределы папки назначения, в %1</translation>
    </message>
    <message>
        <source>the file it repeats was not unpacked: %1</source>
        <translation>файл, который она повторяет, не был распакован: %1</translation>
    </message>
    <message>
        <source>unpacking needs %1 bytes, only %2 bytes are free</source>
        <translation>для распаковки нужно %1 байт, свободно только %2 байт</translation>
    </message>
    <message>
        <source>more data than its header declares (%1 bytes)</source>
        <translation>больше данных, чем указано в заголовке (%1 байт)</translation>
    </message>
    <message>
        <source>Not enough disk space for %1.</source>
        <translation>Недостаточно места на диске для %1.</translation>
    </message>
    <message numerus="yes">
        <source>Unpacking stopped: %n entry was not unpacked.</source>
        <comment>Unpacking stopped: %n entries were not unpacked.</comment>
        <translation>
            <numerusform>Распаковка остановлена: %n элемент не распакован.</numerusform>
            <numerusform>Распаковка остановлена: %n элемента не распакованы.</numerusform>
            <numerusform>Распаковка остановлена: %n элементов не распаковано.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PackingReport</name>
    <message>
        <source> and %1 more</source>
        <translation> и ещё %1</translation>
    </message>
    <message>
        <source>Left out of the Zip file, being neither a file, a folder nor a link: %1</source>
        <translation>Не включено в ZIP-файл, так как это не файл, не папка и не ссылка: %1</translation>
    </message>
    <message>
        <source>Changed while being packed, so the Zip file may not hold its latest content: %1</source>
        <translation>Изменено во время упаковки, поэтому ZIP-файл может содержать не самую свежую версию: %1</translation>
    </message>
    <message>
        <source>The older file %1 was moved to the Trash</source>
        <translation>Прежний файл %1 перемещён в корзину</translation>
    </message>
    <message>
        <source>The older file %1 was kept as %2</source>
        <translation>Прежний файл %1 сохранён как %2</translation>
    </message>
</context>
<context>
    <name>RarMessage</name>
    <message>
        <source>Corrupt archive - use &apos;Repair&apos; command</source>
        <translation>Архив повреждён – воспользуйтесь командой «Восстановить»</translation>
    </message>
    <message>
        <source>
CRC failed in the encrypted file %s. Corrupt file or wrong password.</source>
        <translation>
Ошибка CRC в зашифрованном файле %s. Файл повреждён или пароль неверен.</translation>
    </message>
    <message>
        <source>
WARNING: You need to start extraction from a previous volume to unpack %s</source>
        <translation>
ВНИМАНИЕ: чтобы распаковать %s, начните распаковку с предыдущего тома</translation>
    </message>
    <message>
        <source>
No files to extract</source>
        <translation>
Нет файлов для распаковки</translation>
    </message>
    <message>
        <source>Read error in the file %s</source>
        <translation>Ошибка чтения файла %s</translation>
    </message>
    <message>
        <source>Write error in the file %s</source>
        <translation>Ошибка записи файла %s</translation>
    </message>
    <message>
        <source>Not enough memory</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>
Cannot rename %s to %s</source>
        <translation>
Не удалось переименовать %s в %s</translation>
    </message>
    <message>
        <source>
Cannot create %s</source>
        <translation>
Не удалось создать %s</translation>
    </message>
    <message>
        <source>
Cannot open %s</source>
        <translation>
Не удалось открыть %s</translation>
    </message>
    <message>
        <source>
Cannot create directory %s</source>
        <translation>
Не удалось создать папку %s</translation>
    </message>
    <message>
        <source>
%s - the file header is corrupt</source>
        <translation>
%s – заголовок файла повреждён</translation>
    </message>
    <message>
        <source>
ERROR: Path too long
</source>
        <translation>
ОШИБКА: слишком длинный путь
</translation>
    </message>
    <message>
        <source>
Unexpected end of archive</source>
        <translation>
Неожиданный конец архива</translation>
    </message>
    <message>
        <source>
ERROR: %s stream data are corrupt
</source>
        <translation>
ОШИБКА: потоковые данные %s повреждены
</translation>
    </message>
    <message>
        <source>
ERROR: Invalid file name %s</source>
        <translation>
ОШИБКА: недопустимое имя файла %s</translation>
    </message>
    <message>
        <source>
ERROR: %s extended attributes are corrupt
</source>
        <translation>
ОШИБКА: расширенные атрибуты %s повреждены
</translation>
    </message>
    <message>
        <source>
ERROR: Cannot get extended attributes of %s
</source>
        <translation>
ОШИБКА: не удалось получить расширенные атрибуты %s
</translation>
    </message>
    <message>
        <source>
Cannot read contents of %s</source>
        <translation>
Не удалось прочитать содержимое %s</translation>
    </message>
    <message>
        <source>
Write error: only NTFS file system supports files larger than 4 GB</source>
        <translation>
Ошибка записи: файлы больше 4 ГБ поддерживает только файловая система NTFS</translation>
    </message>
    <message>
        <source>
ERROR: default SFX module does not support RAR %d.%d archives</source>
        <translation>
ОШИБКА: стандартный модуль SFX не поддерживает архивы RAR %d.%d</translation>
    </message>
    <message>
        <source>
Cannot encrypt archive already contained encrypted files</source>
        <translation>
Нельзя зашифровать архив, который уже содержит зашифрованные файлы</translation>
    </message>
    <message>
        <source>
Cannot email the file %s</source>
        <translation>
Не удалось отправить файл %s по электронной почте</translation>
    </message>
    <message>
        <source>
Total path and file name length must not exceed %d characters</source>
        <translation>
Общая длина пути и имени файла не должна превышать %d символов</translation>
    </message>
    <message>
        <source>
Cannot delete %s</source>
        <translation>
Не удалось удалить %s</translation>
    </message>
    <message>
        <source>
ERROR: Not enough disk space for %s.</source>
        <translation>
ОШИБКА: недостаточно места на диске для %s.</translation>
    </message>
    <message>
        <source>
%-20s : packed data CRC failed in volume %s</source>
        <translation>
%-20s : ошибка CRC упакованных данных в томе %s</translation>
    </message>
    <message>
        <source>
%d volumes missing</source>
        <translation>
Не хватает томов: %d</translation>
    </message>
    <message>
        <source>
Total number of usual and recovery volumes must not exceed 255</source>
        <translation>
Общее число обычных томов и томов восстановления не должно превышать 255</translation>
    </message>
    <message>
        <source>
ERROR: Corrupt %s data block</source>
        <translation>
ОШИБКА: повреждён блок данных %s</translation>
    </message>
    <message>
        <source>
The archive header is corrupt</source>
        <translation>
Заголовок архива повреждён</translation>
    </message>
    <message>
        <source>

ERROR: Cannot modify old format archive</source>
        <translation>

ОШИБКА: архив старого формата нельзя изменить</translation>
    </message>
    <message>
        <source>

ERROR: Locked archive</source>
        <translation>

ОШИБКА: архив заблокирован</translation>
    </message>
    <message>
        <source>

ERROR: Cannot modify volume</source>
        <translation>

ОШИБКА: том многотомного архива нельзя изменить</translation>
    </message>
    <message>
        <source>
ERROR: Cannot update solid archives with password
</source>
        <translation>
ОШИБКА: непрерывные архивы с паролем нельзя обновлять
</translation>
    </message>
    <message>
        <source>
%s is not SFX archive</source>
        <translation>
%s не является SFX-архивом</translation>
    </message>
    <message>
        <source>
%s is not RAR archive</source>
        <translation>
%s не является RAR-архивом</translation>
    </message>
    <message>
        <source>
Cannot find volume %s</source>
        <translation>
Не найден том %s</translation>
    </message>
    <message>
        <source>
%s is not the first volume</source>
        <translation>
%s не является первым томом</translation>
    </message>
    <message>
        <source>
ERROR: Bad archive %s
</source>
        <translation>
ОШИБКА: испорченный архив %s
</translation>
    </message>
    <message>
        <source>
%-20s - CRC failed</source>
        <translation>
%-20s – ошибка CRC</translation>
    </message>
    <message>
        <source>
WARNING: Too large SFX archive. Windows cannot run the executable file exceeding 4 GB.</source>
        <translation>
ВНИМАНИЕ: SFX-архив слишком велик. Windows не запускает исполняемые файлы больше 4 ГБ.</translation>
    </message>
    <message>
        <source>
ERROR: %s and %s belong to different sets</source>
        <translation>
ОШИБКА: %s и %s относятся к разным наборам томов</translation>
    </message>
    <message>
        <source>
Reconstruction impossible</source>
        <translation>
Восстановление невозможно</translation>
    </message>
    <message>
        <source>
%s - old RAR 2.0 encryption is not supported</source>
        <translation>
%s – старое шифрование RAR 2.0 не поддерживается</translation>
    </message>
    <message>
        <source>
%s - old RAR 1.4 archive format is not supported</source>
        <translation>
%s – старый формат архивов RAR 1.4 не поддерживается</translation>
    </message>
    <message>
        <source>
ERROR: The archive %s could not be read to the end
</source>
        <translation>
ОШИБКА: архив %s не удалось прочитать до конца
</translation>
    </message>
    <message>
        <source>Unhandled unrar exit code</source>
        <translation>Необработанный код завершения unrar</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>Corrupt archive: %1</source>
        <translation>Архив повреждён: %1</translation>
    </message>
    <message>
        <source>%1: The archive is either in unknown format or damaged</source>
        <translation>%1: архив имеет неизвестный формат или повреждён</translation>
    </message>
    <message>
        <source>
%-20s - more data than its header declares</source>
        <translation>
%-20s - больше данных, чем указано в заголовке</translation>
    </message>
</context>
<context>
    <name>SetAside</name>
    <message numerus="yes">
        <source>%n older file with other content moved to the Trash: </source>
        <comment>%n older files with other content moved to the Trash: </comment>
        <translation>
            <numerusform>%n прежний файл с другим содержимым перемещён в корзину: </numerusform>
            <numerusform>%n прежних файла с другим содержимым перемещены в корзину: </numerusform>
            <numerusform>%n прежних файлов с другим содержимым перемещено в корзину: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older file with other content kept beside the new ones as &quot;older copy&quot;: </source>
        <comment>%n older files with other content kept beside the new ones as &quot;older copy&quot;: </comment>
        <translation>
            <numerusform>%n прежний файл с другим содержимым оставлен рядом с новыми как «older copy»: </numerusform>
            <numerusform>%n прежних файла с другим содержимым оставлены рядом с новыми как «older copy»: </numerusform>
            <numerusform>%n прежних файлов с другим содержимым оставлено рядом с новыми как «older copy»: </numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n older file with other content set aside, %1 in the Trash and %2 beside the new ones: </source>
        <comment>%n older files with other content set aside, %1 in the Trash and %2 beside the new ones: </comment>
        <translation>
            <numerusform>Отложен %n прежний файл с другим содержимым (%1 в корзине, %2 рядом с новыми): </numerusform>
            <numerusform>Отложены %n прежних файла с другим содержимым (%1 в корзине, %2 рядом с новыми): </numerusform>
            <numerusform>Отложено %n прежних файлов с другим содержимым (%1 в корзине, %2 рядом с новыми): </numerusform>
        </translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation> и ещё %1</translation>
    </message>
</context>
<context>
    <name>ZipCause</name>
    <message>
        <source>Not super-user.</source>
        <translation>Нет прав суперпользователя.</translation>
    </message>
    <message>
        <source>No such file or directory.</source>
        <translation>Нет такого файла или папки.</translation>
    </message>
    <message>
        <source>Interrupted system call.</source>
        <translation>Системный вызов прерван.</translation>
    </message>
    <message>
        <source>I/O error.</source>
        <translation>Ошибка ввода-вывода.</translation>
    </message>
    <message>
        <source>No such device or address.</source>
        <translation>Нет такого устройства или адреса.</translation>
    </message>
    <message>
        <source>Bad file number.</source>
        <translation>Неверный номер файла.</translation>
    </message>
    <message>
        <source>Not enough space.</source>
        <translation>Недостаточно памяти.</translation>
    </message>
    <message>
        <source>Permission denied.</source>
        <translation>Доступ запрещён.</translation>
    </message>
    <message>
        <source>Bad address.</source>
        <translation>Неверный адрес.</translation>
    </message>
    <message>
        <source>File exists.</source>
        <translation>Файл уже существует.</translation>
    </message>
    <message>
        <source>Cross-device link.</source>
        <translation>Ссылка между разными устройствами.</translation>
    </message>
    <message>
        <source>No such device.</source>
        <translation>Нет такого устройства.</translation>
    </message>
    <message>
        <source>Not a directory.</source>
        <translation>Это не папка.</translation>
    </message>
    <message>
        <source>Is a directory.</source>
        <translation>Это папка.</translation>
    </message>
    <message>
        <source>Invalid argument.</source>
        <translation>Недопустимый аргумент.</translation>
    </message>
    <message>
        <source>File table overflow.</source>
        <translation>Переполнена таблица файлов.</translation>
    </message>
    <message>
        <source>Too many open files.</source>
        <translation>Слишком много открытых файлов.</translation>
    </message>
    <message>
        <source>File too large.</source>
        <translation>Файл слишком велик.</translation>
    </message>
    <message>
        <source>No space left on device.</source>
        <translation>На устройстве не осталось места.</translation>
    </message>
    <message>
        <source>Illegal seek.</source>
        <translation>Недопустимое позиционирование.</translation>
    </message>
    <message>
        <source>Read-only file system.</source>
        <translation>Файловая система доступна только для чтения.</translation>
    </message>
    <message>
        <source>Damaged or not a zip file.</source>
        <translation>Файл повреждён или не является ZIP-архивом.</translation>
    </message>
    <message>
        <source>Crc is mismatched.</source>
        <translation>Контрольная сумма CRC не совпадает.</translation>
    </message>
    <message>
        <source>There is no spanned archive callback object set.</source>
        <translation>Для многотомного архива не задан объект обратного вызова.</translation>
    </message>
    <message>
        <source>The volume size was not defined for a split archive.</source>
        <translation>Для разбитого архива не задан размер тома.</translation>
    </message>
    <message>
        <source>Volume change aborted in a segmented archive.</source>
        <translation>Смена тома в сегментированном архиве прервана.</translation>
    </message>
    <message>
        <source>Action aborted.</source>
        <translation>Действие прервано.</translation>
    </message>
    <message>
        <source>Action aborted safely.</source>
        <translation>Действие безопасно прервано.</translation>
    </message>
    <message>
        <source>The device selected for the spanned archive is not removable.</source>
        <translation>Выбранное для многотомного архива устройство не является съёмным.</translation>
    </message>
    <message>
        <source>The limit of the maximum number of volumes has been reached.</source>
        <translation>Достигнуто максимальное число томов.</translation>
    </message>
    <message>
        <source>The limit of the maximum number of files in an archive has been reached.</source>
        <translation>Достигнуто максимальное число файлов в архиве.</translation>
    </message>
    <message>
        <source>The filename, the comment or local or central extra field of the file added to the archive is too long.</source>
        <translation>Имя, комментарий или локальное либо центральное дополнительное поле добавляемого в архив файла слишком длинные.</translation>
    </message>
    <message>
        <source>The file size is too large to be supported.</source>
        <translation>Размер файла слишком велик и не поддерживается.</translation>
    </message>
    <message>
        <source>An incorrect password set for the file being decrypted.</source>
        <translation>Для расшифровываемого файла задан неверный пароль.</translation>
    </message>
    <message>
        <source>The directory with a non-zero size found while testing.</source>
        <translation>При проверке найдена папка ненулевого размера.</translation>
    </message>
    <message>
        <source>An internal error.</source>
        <translation>Внутренняя ошибка.</translation>
    </message>
    <message>
        <source>Cannot create a file for the specified platform.</source>
        <translation>Не удалось создать файл для указанной платформы.</translation>
    </message>
    <message>
        <source>The central directory was not found in the archive (or you were trying to open not the last volume of a segmented archive).</source>
        <translation>Центральный каталог в архиве не найден (или открыт не последний том сегментированного архива).</translation>
    </message>
    <message>
        <source>The Zip64 central directory signature was not found in the archive where expected.</source>
        <translation>Сигнатура центрального каталога Zip64 не найдена в архиве там, где ожидалась.</translation>
    </message>
    <message>
        <source>The number of bytes before a zip archive must be zero in the Zip64 format.</source>
        <translation>В формате Zip64 перед ZIP-архивом не должно быть байтов.</translation>
    </message>
    <message>
        <source>Mismatched authentication code in WinZip AEC decrypted data.</source>
        <translation>Не совпадает код аутентификации в данных, расшифрованных WinZip AES.</translation>
    </message>
    <message>
        <source>Zlib library error (end of stream).</source>
        <translation>Ошибка библиотеки Zlib (конец потока).</translation>
    </message>
    <message>
        <source>Zlib library error (stream error).</source>
        <translation>Ошибка библиотеки Zlib (ошибка потока).</translation>
    </message>
    <message>
        <source>Zlib library error (data error).</source>
        <translation>Ошибка библиотеки Zlib (ошибка данных).</translation>
    </message>
    <message>
        <source>Not enough memory.</source>
        <translation>Недостаточно памяти.</translation>
    </message>
    <message>
        <source>Zlib library error (buffer error).</source>
        <translation>Ошибка библиотеки Zlib (ошибка буфера).</translation>
    </message>
    <message>
        <source>Zlib library error (version error).</source>
        <translation>Ошибка библиотеки Zlib (ошибка версии).</translation>
    </message>
    <message>
        <source>Bzlib library sequence error.</source>
        <translation>Ошибка последовательности вызовов библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library parameters error.</source>
        <translation>Ошибка параметров библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library memory error.</source>
        <translation>Ошибка памяти библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library data error.</source>
        <translation>Ошибка данных библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library error (invalid magic value).</source>
        <translation>Ошибка библиотеки Bzlib (неверная сигнатура).</translation>
    </message>
    <message>
        <source>Bzlib library IO error.</source>
        <translation>Ошибка ввода-вывода библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library error (unexpected EOF).</source>
        <translation>Ошибка библиотеки Bzlib (неожиданный конец файла).</translation>
    </message>
    <message>
        <source>Bzlib library error (buffer full).</source>
        <translation>Ошибка библиотеки Bzlib (буфер заполнен).</translation>
    </message>
    <message>
        <source>Bzlib library configuration error.</source>
        <translation>Ошибка конфигурации библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Bzlib library internal error.</source>
        <translation>Внутренняя ошибка библиотеки Bzlib.</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>A file error occurred</source>
        <translation>Произошла ошибка файла</translation>
    </message>
    <message>
        <source>Error while removing a file</source>
        <translation>Ошибка при удалении файла</translation>
    </message>
    <message>
        <source>Error while renaming a file</source>
        <translation>Ошибка при переименовании файла</translation>
    </message>
    <message>
        <source>%1 (%2).</source>
        <translation>%1 (%2).</translation>
    </message>
    <message>
        <source>%1 (entry &quot;%2&quot;)</source>
        <translation>%1 (элемент «%2»)</translation>
    </message>
</context>
<context>
    <name>ZipWorker</name>
    <message>
        <source>Error trying to create Zip file.</source>
        <translation>Ошибка при создании ZIP-файла.</translation>
    </message>
    <message>
        <source>These entries were not unpacked: </source>
        <translation>Эти элементы не распакованы: </translation>
    </message>
    <message>
        <source>Unknown error trying to create %1</source>
        <translation>Неизвестная ошибка при создании %1</translation>
    </message>
    <message>
        <source>%1 (compression or encryption method not supported)</source>
        <translation>%1 (метод сжатия или шифрования не поддерживается)</translation>
    </message>
    <message>
        <source>%1 (not a regular file)</source>
        <translation>%1 (не обычный файл)</translation>
    </message>
    <message>
        <source>Unknown error trying to process %1</source>
        <translation>Неизвестная ошибка при обработке %1</translation>
    </message>
</context>
<context>
    <name>tarnwick::CPWDialog</name>
    <message>
        <source>This file is password protected.</source>
        <translation>Этот файл защищён паролем.</translation>
    </message>
    <message>
        <source>Please enter a password below:</source>
        <translation>Введите пароль ниже:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Требуется пароль</translation>
    </message>
    <message>
        <source>You entered the wrong password.</source>
        <translation>Вы ввели неверный пароль.</translation>
    </message>
    <message>
        <source>Type a password</source>
        <translation>Введите пароль</translation>
    </message>
</context>
<context>
    <name>tarnwick::CVelmoraCompact</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Creating ZIP file</source>
        <translation>Создание ZIP-файла</translation>
    </message>
    <message>
        <source>Unpacking</source>
        <translation>Распаковка</translation>
    </message>
    <message>
        <source>Wrong type of file</source>
        <translation>Неподходящий тип файла</translation>
    </message>
    <message>
        <source>Completed successfully</source>
        <translation>Успешно завершено</translation>
    </message>
</context>
<context>
    <name>tarnwick::CVelmoraZipRarDlg</name>
    <message>
        <source>Unpack ZIP or RAR file</source>
        <translation>Распаковать файл ZIP или RAR</translation>
    </message>
    <message>
        <source>Create ZIP</source>
        <translation>Создать ZIP</translation>
    </message>
    <message>
        <source>Tip</source>
        <translation>Совет</translation>
    </message>
    <message>
        <source>Unpack ZIP file</source>
        <translation>Распаковать ZIP</translation>
    </message>
    <message>
        <source>Unpack RAR file</source>
        <translation>Распаковать RAR</translation>
    </message>
    <message>
        <source>Create ZIP from file</source>
        <translation>ZIP из файла</translation>
    </message>
    <message>
        <source>Create ZIP from folder</source>
        <translation>ZIP из папки</translation>
    </message>
    <message>
        <source>Show me the ZIP in windows explorer when it&apos;s done</source>
        <translation>Показать ZIP в файловом менеджере по завершении</translation>
    </message>
    <message>
        <source>Show me the result in windows explorer when it&apos;s done</source>
        <translation>Показать результат в файловом менеджере по завершении</translation>
    </message>
    <message>
        <source>Click one of these buttons and select a file to unpack</source>
        <translation>Нажмите одну из кнопок и выберите файл для распаковки</translation>
    </message>
    <message>
        <source>Click one of these buttons to create a ZIP from a file or folder</source>
        <translation>Нажмите одну из кнопок, чтобы создать ZIP из файла или папки</translation>
    </message>
    <message>
        <source>If you see a file with this image, you only have to double-click it to unpack the file</source>
        <translation>Файл с таким значком распаковывается двойным щелчком</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Файл не выбран</translation>
    </message>
    <message>
        <source>No folder selected</source>
        <translation>Папка не выбрана</translation>
    </message>
</context>
</TS>
