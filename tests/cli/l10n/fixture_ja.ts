<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Every kind of entry a translation source holds, for the tables
     quillora-tsgen makes (tests/cli/l10n_test.cpp says what each gives). -->
<TS version="2.1" language="ja_JP">
<context>
    <name>L10n</name>
    <message>
        <source>finished</source>
        <translation>済み</translation>
    </message>
    <message>
        <source>unfinished</source>
        <translation type="unfinished">未完</translation>
    </message>
    <message>
        <source>unfinished and empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>vanished</source>
        <translation type="vanished">消えた</translation>
    </message>
    <message>
        <source>obsolete</source>
        <translation type="obsolete">古い</translation>
    </message>
    <message>
        <source>finished but empty</source>
        <translation></translation>
    </message>
    <message>
        <source>no translation element</source>
    </message>
    <message numerus="yes">
        <source>%n races</source>
        <translation>
            <numerusform>%n レース</numerusform>
            <numerusform>%n レース (複数)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n plural, unfinished</source>
        <translation type="unfinished">
            <numerusform>%n 未完</numerusform>
        </translation>
    </message>
    <message>
        <source>escape<byte value="x1b"/>[1m bold<byte value="27"/>[0m</source>
        <translation>エスケープ<byte value="x1b"/>[1m 太字<byte value="27"/>[0m</translation>
    </message>
    <message>
        <source>ambiguous</source>
        <comment>as a horse</comment>
        <translation>曖昧</translation>
    </message>
    <message>
        <source>long or short</source>
        <translation variants="yes">
            <lengthvariant>長い訳</lengthvariant>
            <lengthvariant>短訳</lengthvariant>
        </translation>
    </message>
    <message>
        <source>entities &lt;&amp;&gt; &apos;single&apos; &quot;double&quot;</source>
        <translation>実体 &lt;&amp;&gt; &apos;一重&apos; &quot;二重&quot;</translation>
    </message>
    <message>
        <source>backslash \ and ??= and ?</source>
        <translation>逆斜線 \ と ??= と ?</translation>
    </message>
    <message>
        <source>win (単勝)</source>
        <translation>単勝1 枠連7</translation>
    </message>
    <message>
        <source>tab	and
line</source>
        <translation>タブ	と
改行</translation>
    </message>
    <message>
        <source>twice</source>
        <translation>二度</translation>
    </message>
    <message>
        <source>twice</source>
        <translation>二度</translation>
    </message>
    <message>
        <translatorcomment>a note to the translator</translatorcomment>
        <source>with notes</source>
        <extracomment>a note from the developer</extracomment>
        <translation>注つき</translation>
        <oldsource>with a note</oldsource>
    </message>
</context>
<context>
    <name>Other</name>
    <message>
        <source>finished</source>
        <translation>他の済み</translation>
    </message>
</context>
<context>
    <name>Order</name>
    <message>
        <source>zebra</source>
        <translation>シマウマ</translation>
    </message>
    <message>
        <source>Zebra</source>
        <translation>大シマウマ</translation>
    </message>
    <message>
        <source>éclair</source>
        <translation>エクレア</translation>
    </message>
    <message>
        <source>apple</source>
        <translation>りんご</translation>
    </message>
    <message>
        <source>Apple</source>
        <translation>大りんご</translation>
    </message>
    <message>
        <source>apple pie</source>
        <translation>アップルパイ</translation>
    </message>
    <message>
        <source>_under</source>
        <translation>下線</translation>
    </message>
</context>
</TS>
