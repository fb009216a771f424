<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Qt's own texts that the app shows: the file chooser Qt draws where the
     desktop offers none (Qt Quick Dialogs) and the standard buttons. -->
<TS version="2.1" language="ro_RO">
<context>
    <name>QPlatformTheme</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>Save</source><translation>Salvează</translation></message>
    <message><source>Save All</source><translation>Salvează tot</translation></message>
    <message><source>Open</source><translation>Deschide</translation></message>
    <message><source>&amp;Yes</source><translation>&amp;Da</translation></message>
    <message><source>Yes to &amp;All</source><translation>Da la &amp;toate</translation></message>
    <message><source>&amp;No</source><translation>&amp;Nu</translation></message>
    <message><source>N&amp;o to All</source><translation>N&amp;u la toate</translation></message>
    <message><source>Abort</source><translation>Abandonează</translation></message>
    <message><source>Retry</source><translation>Reîncearcă</translation></message>
    <message><source>Ignore</source><translation>Ignoră</translation></message>
    <message><source>Close</source><translation>Închide</translation></message>
    <message><source>Cancel</source><translation>Anulează</translation></message>
    <message><source>Discard</source><translation>Renunță</translation></message>
    <message><source>Help</source><translation>Ajutor</translation></message>
    <message><source>Apply</source><translation>Aplică</translation></message>
    <message><source>Reset</source><translation>Resetează</translation></message>
    <message><source>Restore Defaults</source><translation>Restabilește valorile implicite</translation></message>
</context>
<context>
    <name>FileDialog</name>
    <message><source>File name</source><translation>Nume fișier</translation></message>
    <message><source>Filter</source><translation>Filtru</translation></message>
</context>
<context>
    <name>QFileDialog</name>
    <message><source>All Files (*)</source><translation>Toate fișierele (*)</translation></message>
</context>
</TS>
