<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A language whose every translation is still unfinished. -->
<TS version="2.1" language="xx">
<context>
    <name>L10n</name>
    <message>
        <source>finished</source>
        <translation type="unfinished">xx</translation>
    </message>
</context>
</TS>
