<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>L10n</name>
    <message>
        <source>standard input</source>
        <translation>標準入力</translation>
    </message>
    <message>
        <source>not read: the %1 races one drop holds were already loaded</source>
        <translation>読みません: 一度にドロップできる %1 レースをもう読み込みました</translation>
    </message>
    <message>
        <source>no race record in it</source>
        <translation>レースのレコードがありません</translation>
    </message>
    <message>
        <source>no valid race record in it</source>
        <translation>正しいレースのレコードがありません</translation>
    </message>
    <message>
        <source>not read, nor the members after it: the %1 races one drop holds are loaded</source>
        <translation>これ以降のメンバーは読みません: 一度にドロップできる %1 レースを読み込みました</translation>
    </message>
    <message>
        <source>read failed</source>
        <translation>読み込みに失敗しました</translation>
    </message>
    <message>
        <source>damaged or unreadable archive</source>
        <translation>壊れているか読めない書庫です</translation>
    </message>
    <message>
        <source>record %1 is incomplete; it is left out</source>
        <translation>レコード %1 は途中で切れています。読みません</translation>
    </message>
    <message>
        <source>record %1 does not end in CR LF; it and the rest are left out</source>
        <translation>レコード %1 が CR LF で終わっていません。それ以降は読みません</translation>
    </message>
    <message>
        <source>record %1 and the rest are left out: the %2 races one drop holds are loaded</source>
        <translation>レコード %1 以降は読みません: 一度にドロップできる %2 レースを読み込みました</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>使い方: %1</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>オプション:</translation>
    </message>
    <message>
        <source>Example:</source>
        <translation>例:</translation>
    </message>
    <message>
        <source>Examples:</source>
        <translation>例:</translation>
    </message>
    <message>
        <source>Races of odds data files, read with the viewer&apos;s rules. A FILE may be an archive (zip, lzh, tar, gzip, ...); - reads standard input.</source>
        <translation>オッズデータファイルのレースをビューアと同じ規則で読みます。FILE には書庫 (zip、lzh、tar、gzip など) も使えます。- は標準入力です。</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>コマンド:</translation>
    </message>
    <message>
        <source>&apos;quillora-odds help COMMAND&apos; or &apos;quillora-odds COMMAND --help&apos; shows a command&apos;s options; &apos;quillora-odds --version&apos; the version.</source>
        <translation>コマンドのオプションは &apos;quillora-odds help COMMAND&apos; か &apos;quillora-odds COMMAND --help&apos; で、版は &apos;quillora-odds --version&apos; で表示します。</translation>
    </message>
    <message>
        <source>Try &apos;%1&apos;.</source>
        <translation>詳しくは &apos;%1&apos; を見てください。</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>コマンドがありません</translation>
    </message>
    <message>
        <source>help: %1 is not a command</source>
        <translation>help: %1 というコマンドはありません</translation>
    </message>
    <message>
        <source>--completion: name the shell, bash or zsh</source>
        <translation>--completion: シェル (bash か zsh) を指定してください</translation>
    </message>
    <message>
        <source>%1: the command comes first: quillora-odds COMMAND [OPTIONS] FILE...</source>
        <translation>%1: コマンドを先に書いてください: quillora-odds COMMAND [OPTIONS] FILE...</translation>
    </message>
    <message>
        <source>%1 is not a command</source>
        <translation>%1 というコマンドはありません</translation>
    </message>
    <message>
        <source>%1: not an option of %2</source>
        <translation>%1: %2 にはないオプションです</translation>
    </message>
    <message>
        <source>%1: unknown option</source>
        <translation>%1: 不明なオプションです</translation>
    </message>
    <message>
        <source>%1: unknown option; a FILE whose name begins with - is reached as ./%1 or after --</source>
        <translation>%1: 不明なオプションです。- で始まる名前の FILE は ./%1 と書くか -- の後に書いてください</translation>
    </message>
    <message>
        <source>%1: takes no value</source>
        <translation>%1: 値は取りません</translation>
    </message>
    <message>
        <source>%1: needs a value, %2</source>
        <translation>%1: 値 %2 が必要です</translation>
    </message>
    <message>
        <source>--encoding: %1 is not an encoding: use utf-8 or cp932</source>
        <translation>--encoding: %1 という文字コードはありません: utf-8 か cp932 です</translation>
    </message>
    <message>
        <source>--color: %1 is not a choice: use auto, always or never</source>
        <translation>--color: %1 は選べません: auto、always、never のどれかです</translation>
    </message>
    <message>
        <source>--kind: %1 is not a table: use win, bracket_quinella, quinella or all</source>
        <translation>--kind: %1 という表はありません: win、bracket_quinella、quinella、all のどれかです</translation>
    </message>
    <message>
        <source>--kind: %1 is not a triangle: use bracket_quinella or quinella</source>
        <translation>--kind: %1 は選べません: bracket_quinella か quinella です</translation>
    </message>
    <message>
        <source>--threshold: %1 is not a percentage from 0 to 100</source>
        <translation>--threshold: %1 は 0 から 100 までの百分率ではありません</translation>
    </message>
    <message>
        <source>-o: the file name is empty</source>
        <translation>-o: ファイル名が空です</translation>
    </message>
    <message>
        <source>no FILE given</source>
        <translation>FILE がありません</translation>
    </message>
    <message>
        <source>--encoding: applies to --format csv only</source>
        <translation>--encoding: --format csv のときだけ使えます</translation>
    </message>
    <message>
        <source>diff compares two files, OLD and NEW; %1 given</source>
        <translation>diff は OLD と NEW の二つのファイルを比べます。指定されたのは %1 個です</translation>
    </message>
    <message>
        <source>png needs -o OUT.png (or -o - for standard output)</source>
        <translation>png には -o OUT.png が必要です (標準出力へは -o -)</translation>
    </message>
    <message>
        <source>The races in the viewer&apos;s list order, with their summaries.</source>
        <translation>ビューアの一覧の順のレースとその概要。</translation>
    </message>
    <message>
        <source>FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads standard input.</source>
        <translation>FILE はオッズデータファイルか書庫 (zip、lzh、tar、gzip など) です。- は標準入力です。</translation>
    </message>
    <message>
        <source>Each race&apos;s summary and every odds cell: text, value and colour.</source>
        <translation>各レースの概要と全オッズの表示、値、色。</translation>
    </message>
    <message>
        <source>Horses or pairs by odds, lowest first, with their share of the pool.</source>
        <translation>人気順 (オッズの低い順) の馬や組と支持率。</translation>
    </message>
    <message>
        <source>How the odds moved between two files; falls by the threshold marked.</source>
        <translation>二つのファイルの間のオッズの動き。基準以上の下落に印。</translation>
    </message>
    <message>
        <source>OLD and NEW are two files (or archives) of the same races, the earlier first; - reads standard input.</source>
        <translation>OLD と NEW は同じレースの二つのファイル (または書庫) で、古い方が先です。- は標準入力です。</translation>
    </message>
    <message>
        <source>The viewer&apos;s window after a drop of the files, saved as PNG.</source>
        <translation>ファイルをドロップしたビューアのウィンドウの PNG 画像。</translation>
    </message>
    <message>
        <source>CSV in utf-8 (the default) or cp932 (Shift_JIS)</source>
        <translation>CSV の文字コード: utf-8 (既定) か cp932 (シフトJIS)</translation>
    </message>
    <message>
        <source>colour the odds: auto (the default: on a terminal that shows colours, unless NO_COLOR is set), always (--color alone) or never</source>
        <translation>オッズの色分け: auto (既定。色を表示できる端末で、NO_COLOR がないとき)、always (--color だけのとき)、never</translation>
    </message>
    <message>
        <source>every race (the default)</source>
        <translation>すべてのレース (既定)</translation>
    </message>
    <message>
        <source>the tables: win (単勝), bracket_quinella (枠連), quinella (馬連) or all (the default)</source>
        <translation>表: win (単勝)、bracket_quinella (枠連)、quinella (馬連)、all (既定)</translation>
    </message>
    <message>
        <source>the tables: win (単勝, the default), bracket_quinella (枠連), quinella (馬連) or all</source>
        <translation>表: win (単勝、既定)、bracket_quinella (枠連)、quinella (馬連)、all</translation>
    </message>
    <message>
        <source>the triangle beside the win column: bracket_quinella (枠連, the default) or quinella (馬連)</source>
        <translation>単勝の横の三角表: bracket_quinella (枠連、既定) か quinella (馬連)</translation>
    </message>
    <message>
        <source>the PNG file to write; - writes standard output</source>
        <translation>書き出す PNG ファイル。- は標準出力です</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>このヘルプを表示します</translation>
    </message>
    <message>
        <source>show the version</source>
        <translation>版を表示します</translation>
    </message>
    <message>
        <source>--encoding cp932: the CSV holds characters that CP932 cannot show</source>
        <translation>--encoding cp932: CSV に CP932 で表せない文字があります</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>標準出力</translation>
    </message>
    <message>
        <source>単勝 win</source>
        <translation>単勝</translation>
    </message>
    <message>
        <source>枠連 bracket quinella</source>
        <translation>枠連</translation>
    </message>
    <message>
        <source>馬連 quinella</source>
        <translation>馬連</translation>
    </message>
    <message>
        <source>no odds above 0</source>
        <translation>0 より大きいオッズなし</translation>
    </message>
    <message>
        <source>capped: longer than the field holds</source>
        <translation>上限: 欄に収まらない値</translation>
    </message>
    <message>
        <source>scratched</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>no such runner or pair</source>
        <translation>該当なし</translation>
    </message>
    <message>
        <source>now has odds</source>
        <translation>オッズが付いた</translation>
    </message>
    <message>
        <source>now without odds</source>
        <translation>オッズがなくなった</translation>
    </message>
    <message>
        <source>now capped</source>
        <translation>上限になった</translation>
    </message>
    <message>
        <source>now scratched</source>
        <translation>取消になった</translation>
    </message>
    <message>
        <source>now no such runner or pair</source>
        <translation>該当なしになった</translation>
    </message>
    <message>
        <source>index</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>label</source>
        <translation>レース</translation>
    </message>
    <message>
        <source>odds kind</source>
        <translation>オッズ種別</translation>
    </message>
    <message>
        <source>time</source>
        <translation>時刻</translation>
    </message>
    <message>
        <source>entered</source>
        <translation>出走</translation>
    </message>
    <message>
        <source>created</source>
        <translation>作成日</translation>
    </message>
    <message>
        <source>odds kind %1   announced %2   entered %3   scratched %4   created %5</source>
        <translation>オッズ種別 %1   発表 %2   出走 %3   取消 %4   作成日 %5</translation>
    </message>
    <message>
        <source>rank</source>
        <translation>人気</translation>
    </message>
    <message>
        <source>horse</source>
        <translation>馬番</translation>
    </message>
    <message>
        <source>pair</source>
        <translation>組</translation>
    </message>
    <message>
        <source>odds</source>
        <translation>オッズ</translation>
    </message>
    <message>
        <source>share</source>
        <translation>支持率</translation>
    </message>
    <message>
        <source>old</source>
        <translation>前</translation>
    </message>
    <message>
        <source>new</source>
        <translation>後</translation>
    </message>
    <message>
        <source>change</source>
        <translation>変化</translation>
    </message>
    <message>
        <source>fell</source>
        <translation>下落</translation>
    </message>
    <message>
        <source>%1 holds this race more than once: %2; [%3], read last, is compared, %4 not</source>
        <translation>%1 にはこのレースが複数あります: %2。最後に読んだ [%3] を比べ、%4 は比べません</translation>
    </message>
    <message>
        <source>only in OLD:</source>
        <translation>OLD だけ:</translation>
    </message>
    <message>
        <source>only in NEW:</source>
        <translation>NEW だけ:</translation>
    </message>
    <message>
        <source>fell: down by %1% or more</source>
        <translation>下落: %1% 以上下がったもの</translation>
    </message>
    <message>
        <source>%1 compression is not supported: it would need an outside program</source>
        <translation>%1 の圧縮には対応していません: 外部のプログラムが要ります</translation>
    </message>
    <message>
        <source>stopped after decoding %1 of the archive, the most one archive may decode; --max-decoded raises it</source>
        <translation>書庫を %1 展開したところで止めました: 一つの書庫から展開できる上限です (--max-decoded で引き上げられます)</translation>
    </message>
    <message>
        <source>it ends inside a member, or other bytes follow its end</source>
        <translation>メンバーの途中で切れているか、書庫の終わりの後に別のバイトが続いています</translation>
    </message>
    <message>
        <source>a 7z archive is read by seeking, which standard input cannot do; name the file instead</source>
        <translation>7z の書庫はシークして読みますが、標準入力ではシークできません: ファイル名で指定してください</translation>
    </message>
    <message>
        <source>a xar archive may need seeking, which standard input cannot do; name the file instead</source>
        <translation>xar の書庫はシークが要ることがありますが、標準入力ではシークできません: ファイル名で指定してください</translation>
    </message>
    <message>
        <source>a zip archive may need seeking, which standard input cannot do; name the file instead</source>
        <translation>zip の書庫はシークが要ることがありますが、標準入力ではシークできません: ファイル名で指定してください</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>the most one archive may decode, in bytes or with K, M, G or T (default 256M)</source>
        <translation>一つの書庫から展開する上限: バイト数、または K, M, G, T を付けた数 (既定は 256M)</translation>
    </message>
    <message>
        <source>--max-decoded: %1 is not a size: give bytes, or a number with K, M, G or T after it, such as 512M</source>
        <translation>--max-decoded: %1 は大きさではありません: バイト数か、512M のように K, M, G, T を付けた数を指定してください</translation>
    </message>
    <message>
        <source>%1 races before the damage were read</source>
        <translation>損傷の前の %1 レースは読みました</translation>
    </message>
    <message>
        <source>--format: %1 is not a format: use text, csv, json or jsonl</source>
        <translation>--format: %1 という形式はありません: text、csv、json、jsonl のどれかです</translation>
    </message>
    <message>
        <source>--png: the file name is empty</source>
        <translation>--png: ファイル名が空です</translation>
    </message>
    <message>
        <source>--excel: applies to --format csv only</source>
        <translation>--excel: --format csv のときだけ使えます</translation>
    </message>
    <message>
        <source>--excel: writes UTF-8; give it or --encoding cp932, not both</source>
        <translation>--excel: UTF-8 で書きます。--encoding cp932 とは一緒に使えません</translation>
    </message>
    <message>
        <source>--compact: applies to --format json only</source>
        <translation>--compact: --format json のときだけ使えます</translation>
    </message>
    <message>
        <source>The odds of each race over many snapshots, sharp falls marked.</source>
        <translation>多くのスナップショットにわたる各レースのオッズ推移。急落に印を付けます。</translation>
    </message>
    <message>
        <source>FILE is a snapshot of races (an odds data file or an archive), in any order; - reads standard input.</source>
        <translation>FILE はレースのスナップショット (オッズデータファイルかアーカイブ) で、順序は問いません。- は標準入力を読みます。</translation>
    </message>
    <message>
        <source>the output: text (the default), csv, json or jsonl (JSON Lines: a race a line)</source>
        <translation>出力: text (既定)、csv、json、jsonl (JSON Lines: 1 行に 1 レース)</translation>
    </message>
    <message>
        <source>CSV for spreadsheets: UTF-8 with a byte-order mark, which Excel reads as UTF-8, and CR LF</source>
        <translation>表計算ソフト向けの CSV: Excel が UTF-8 と読むバイト順マーク付きの UTF-8 と CR LF</translation>
    </message>
    <message>
        <source>JSON on one line</source>
        <translation>JSON を 1 行で</translation>
    </message>
    <message>
        <source>only what one drop on the viewer loads: 36 races, in its list order</source>
        <translation>ビューアーに一度ドロップしたときに読み込む分だけ: 36 レースを一覧の順に</translation>
    </message>
    <message>
        <source>the picture could not be encoded</source>
        <translation>画像を作れませんでした</translation>
    </message>
    <message>
        <source>store needs --db DB, the database to store into</source>
        <translation>store には保存先のデータベース --db DB が要ります</translation>
    </message>
    <message>
        <source>--db: the name of the database is empty</source>
        <translation>--db: データベースの名前が空です</translation>
    </message>
    <message>
        <source>Every record of the files kept as a snapshot in a database; history --db reads them back.</source>
        <translation>ファイルのレコードをすべてスナップショットとしてデータベースに保存します。history --db で読み戻せます。</translation>
    </message>
    <message>
        <source>FILE is a snapshot of races (an odds data file or an archive); - reads standard input. A snapshot stored before is not stored again.</source>
        <translation>FILE はレースのスナップショット (オッズデータファイルか書庫) です。- は標準入力を読みます。保存済みのスナップショットは二度保存しません。</translation>
    </message>
    <message>
        <source>the database: an SQLite file (made on first use), or a postgresql:// URL whose missing parts come from the PG variables; history reads its snapshots before the FILEs</source>
        <translation>データベース: SQLite ファイル (初回に作ります) か postgresql:// の URL (足りない部分は PG 環境変数から)。history は FILE より先にそのスナップショットを読みます</translation>
    </message>
    <message>
        <source>%1: record %2: another record of the same race, odds kind, announcement time and creation date is stored already; it is left out</source>
        <translation>%1: レコード %2: 同じレース、オッズの種別、発表時刻、作成日の別のレコードが保存済みのため、除きます</translation>
    </message>
    <message>
        <source>%1: not a regular file; left untouched</source>
        <translation>%1: 通常のファイルではないため、触らずに残します</translation>
    </message>
    <message>
        <source>%1: waiting for another program that is writing to it</source>
        <translation>%1: 書き込み中のほかのプログラムを待っています</translation>
    </message>
    <message>
        <source>%1: another program kept writing to it; gave up waiting after %2 s (see --wait)</source>
        <translation>%1: ほかのプログラムが書き込みを続けたため、%2 秒待ってあきらめました (--wait を参照)</translation>
    </message>
    <message>
        <source>standard output: write failed; the snapshots were stored: %1</source>
        <translation>標準出力: 書き込みに失敗しました。スナップショットは保存済みです: %1</translation>
    </message>
    <message>
        <source>%1: not a connection URL or string that libpq can read</source>
        <translation>%1: libpq が読める接続 URL や接続文字列ではありません</translation>
    </message>
    <message>
        <source>%1: the password in the URL holds a character that must be percent-encoded (/ ? # @ [ ]); better, give it in PGPASSWORD or a password file (~/.pgpass)</source>
        <translation>%1: URL のパスワードにパーセント符号化が必要な文字 (/ ? # @ [ ]) があります。パスワードは PGPASSWORD かパスワードファイル (~/.pgpass) で渡してください</translation>
    </message>
    <message>
        <source>%1: the server has not answered for %2 s; the run is given up</source>
        <translation>%1: サーバーが %2 秒応答しないため、この実行をあきらめます</translation>
    </message>
    <message>
        <source>%1: another program kept storing into it; gave up waiting after %2 s (see --wait)</source>
        <translation>%1: ほかのプログラムが保存を続けたため、%2 秒待ってあきらめました (--wait を参照)</translation>
    </message>
    <message>
        <source>%1: waiting for another program that is storing into it</source>
        <translation>%1: 保存中のほかのプログラムを待っています</translation>
    </message>
    <message>
        <source>the longest to wait for another program writing to the database (default: as long as it is making progress)</source>
        <translation>データベースに書き込み中のほかのプログラムを待つ最長の秒数 (既定: 相手が進んでいる間)</translation>
    </message>
    <message>
        <source>--wait: %1 is not a number of seconds</source>
        <translation>--wait: %1 は秒数ではありません</translation>
    </message>
    <message>
        <source>%1; nothing of this run was stored</source>
        <translation>%1。この実行では何も保存していません</translation>
    </message>
    <message>
        <source>%1: %2 snapshot read, %3 new, %4 stored before</source>
        <translation>%1: スナップショット %2 件を読み、新規 %3 件、保存済み %4 件</translation>
    </message>
    <message>
        <source>%1: %2 snapshots read, %3 new, %4 stored before</source>
        <translation>%1: スナップショット %2 件を読み、新規 %3 件、保存済み %4 件</translation>
    </message>
    <message>
        <source>, %1 left out</source>
        <translation>、除外 %1 件</translation>
    </message>
    <message>
        <source>%1: snapshot %2: its record is %3 bytes, not %4; it is left out</source>
        <translation>%1: スナップショット %2: レコードが %4 バイトでなく %3 バイトのため、除きます</translation>
    </message>
    <message>
        <source>%1: not an SQLite database; left untouched</source>
        <translation>%1: SQLite のデータベースではありません。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: made by a newer quillora-odds (schema version %2; this one knows %3); left untouched</source>
        <translation>%1: 新しい版の quillora-odds が作ったものです (スキーマの版 %2、この版が知るのは %3)。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: not a quillora-odds database; left untouched</source>
        <translation>%1: quillora-odds のデータベースではありません。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: holds no snapshots yet</source>
        <translation>%1: まだスナップショットがありません</translation>
    </message>
    <message>
        <source>%1: holds tables of the names quillora-odds uses that it did not make; left untouched</source>
        <translation>%1: quillora-odds の使う名前の表がありますが、quillora-odds が作ったものではありません。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: its schema version is unreadable; left untouched</source>
        <translation>%1: スキーマの版が読めません。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: not a whole quillora-odds database; left untouched</source>
        <translation>%1: quillora-odds のデータベースとして欠けています。触らずにおきます</translation>
    </message>
    <message>
        <source>cannot load the drawing module: %1</source>
        <translation>描画モジュールを読み込めません: %1</translation>
    </message>
    <message>
        <source>cannot load the database module: %1</source>
        <translation>データベースモジュールを読み込めません: %1</translation>
    </message>
    <message>
        <source>cannot load the unpacking module: %1</source>
        <translation>展開モジュールを読み込めません: %1</translation>
    </message>
    <message>
        <source>The most similar command is</source>
        <translation>似ているコマンド:</translation>
    </message>
    <message>
        <source>The most similar commands are</source>
        <translation>似ているコマンド:</translation>
    </message>
    <message>
        <source>The most similar option is</source>
        <translation>似ているオプション:</translation>
    </message>
    <message>
        <source>The most similar options are</source>
        <translation>似ているオプション:</translation>
    </message>
    <message>
        <source>only the race of index N, as list shows it for the same FILEs</source>
        <translation>同じ FILE に list が示す番号 N のレースだけ</translation>
    </message>
    <message>
        <source>only the races of the course: its name (東京, in UTF-8 or Shift_JIS) or its code, 0 to 9</source>
        <translation>その競馬場のレースだけ: 名前 (東京。UTF-8 かシフトJIS) かコード 0 から 9</translation>
    </message>
    <message>
        <source>only the races of the date, as 2026-11-22</source>
        <translation>その日付のレースだけ (2026-11-22 のように)</translation>
    </message>
    <message>
        <source>only the races of race number R, as 11 for the 11th race</source>
        <translation>レース番号 R のレースだけ (11 レースなら 11)</translation>
    </message>
    <message>
        <source>only the races of meeting M (5 for 5回)</source>
        <translation>M 回のレースだけ (5回なら 5)</translation>
    </message>
    <message>
        <source>only the races of day D of the meeting (3 for 3日)</source>
        <translation>D 日目のレースだけ (3日なら 3)</translation>
    </message>
    <message>
        <source>mark the odds that fell by PCT percent or more, 0 to 100, as 20 or 20% (default 20)</source>
        <translation>PCT パーセント以上下がったオッズに印を付けます。0 から 100 で、20 か 20% のように (既定 20)</translation>
    </message>
    <message>
        <source>only the moves into snapshots announced at HH:MM or later (diff: the races whose NEW was); --alert looks at these alone</source>
        <translation>HH:MM 以降に発表されたスナップショットへの動きだけ (diff では NEW がそうであるレース)。--alert もこれだけを見ます</translation>
    </message>
    <message>
        <source>only the moves into each race&apos;s newest snapshot; --alert looks at these alone, as a loop that runs after each new snapshot wants</source>
        <translation>各レースの最新のスナップショットへの動きだけ。--alert もこれだけを見るので、新しいスナップショットごとに動かすループに向きます</translation>
    </message>
    <message>
        <source>only the horses and pairs whose odds or state changed</source>
        <translation>オッズか状態が変わった馬と組だけ</translation>
    </message>
    <message>
        <source>only the horses and pairs that fell by the threshold or more</source>
        <translation>基準以上下がった馬と組だけ</translation>
    </message>
    <message>
        <source>text: the rows without odds too (no such runner or pair, void ***), which the text leaves out; the data formats always hold them</source>
        <translation>テキストでもオッズのない行 (該当なし、***) を出します。既定では省きます。データ形式には常に入ります</translation>
    </message>
    <message>
        <source>the old spelling of -o FILE, which will go</source>
        <translation>-o FILE の古い書き方 (いずれなくなります)</translation>
    </message>
    <message>
        <source>draw one race to the PNG file FILE instead (- writes standard output): its win odds over time, or with --kind bracket_quinella or quinella each pair&apos;s change</source>
        <translation>代わりに一つのレースを PNG ファイル FILE に描きます (- は標準出力): 単勝オッズの推移、--kind bracket_quinella か quinella なら各組の変化</translation>
    </message>
    <message>
        <source>--png FILE is now -o FILE (--output FILE), as png takes it; --png will go in a later version</source>
        <translation>--png FILE は png と同じ -o FILE (--output FILE) になりました。--png は今後の版でなくなります</translation>
    </message>
    <message>
        <source>--race: %1 is no index: give a number from 0, as list shows it</source>
        <translation>--race: %1 は番号ではありません: list が示す 0 からの番号を指定してください</translation>
    </message>
    <message>
        <source>--course: %1 is not a course: give its name (%2) or its code, 0 to 9</source>
        <translation>--course: %1 という競馬場はありません: 名前 (%2) かコード 0 から 9 を指定してください</translation>
    </message>
    <message>
        <source>--date: %1 is not a date: give it as 2026-11-22</source>
        <translation>--date: %1 は日付ではありません: 2026-11-22 のように指定してください</translation>
    </message>
    <message>
        <source>--number: %1 is no race number: give one from 1, as 11 for the 11th race</source>
        <translation>--number: %1 はレース番号ではありません: 1 からの番号を指定してください (11 レースなら 11)</translation>
    </message>
    <message>
        <source>--meeting: %1 is no meeting: give its number, as 5 for 5回</source>
        <translation>--meeting: %1 は開催回ではありません: 5回なら 5 のように指定してください</translation>
    </message>
    <message>
        <source>--day: %1 is no day of the meeting: give its number, as 3 for 3日</source>
        <translation>--day: %1 は開催日ではありません: 3日なら 3 のように指定してください</translation>
    </message>
    <message>
        <source>--race and --course, --date, --number, --meeting or --day: give the index or the race&apos;s key, not both</source>
        <translation>--race と --course、--date、--number、--meeting、--day: 番号かレースの指定のどちらか一方にしてください</translation>
    </message>
    <message>
        <source>--all: every race; give it or a race to choose, not both</source>
        <translation>--all: すべてのレースです。レースの指定とは一緒に使えません</translation>
    </message>
    <message>
        <source>--threshold %1 is %1 %, less than one percent; for %2 % give --threshold %2</source>
        <translation>--threshold %1 は %1 % で、1 パーセント未満です。%2 % なら --threshold %2 としてください</translation>
    </message>
    <message>
        <source>--since: %1 is not a time: give it as 09:30</source>
        <translation>--since: %1 は時刻ではありません: 09:30 のように指定してください</translation>
    </message>
    <message>
        <source>--since and --latest: give one of them</source>
        <translation>--since と --latest: どちらか一方にしてください</translation>
    </message>
    <message>
        <source>--png and -o: both name the picture; give -o alone</source>
        <translation>--png と -o: どちらも画像の名前です。-o だけにしてください</translation>
    </message>
    <message>
        <source>--race %1: no such race: none is read</source>
        <translation>--race %1: そのレースはありません: 一つも読み込んでいません</translation>
    </message>
    <message>
        <source>--race %1: no such race: %2 read, index 0 to %3</source>
        <translation>--race %1: そのレースはありません: 読み込んだのは %2 レース、番号 0 から %3 です</translation>
    </message>
    <message>
        <source>%1: no such race among the %2 read</source>
        <translation>%1: 読み込んだ %2 レースにそのレースはありません</translation>
    </message>
    <message>
        <source>%1: %2 races match: %3; say more of the race (--date, --number, --meeting, --day) or take one by --race N</source>
        <translation>%1: %2 レースが当てはまります: %3。レースをもっと詳しく指定するか (--date、--number、--meeting、--day)、--race N で一つ選んでください</translation>
    </message>
    <message>
        <source>from first</source>
        <translation>初回比</translation>
    </message>
    <message>
        <source>%1 snapshot, %2 to %3</source>
        <translation>スナップショット %1 件、%2 から %3</translation>
    </message>
    <message>
        <source>%1 snapshots, %2 to %3</source>
        <translation>スナップショット %1 件、%2 から %3</translation>
    </message>
    <message>
        <source>v: down by %1% or more since the snapshot before (急落)</source>
        <translation>v: 前回から %1% 以上の下落 (急落)</translation>
    </message>
    <message>
        <source>取消: scratched since the snapshot before</source>
        <translation>取消: 前回から取消</translation>
    </message>
    <message>
        <source>; </source>
        <translation>。</translation>
    </message>
    <message>
        <source>-o: no race to draw</source>
        <translation>-o: 描くレースがありません</translation>
    </message>
    <message>
        <source>-o: one race is drawn, and the history has %1: choose one by --race N or --course, --date and --number</source>
        <translation>-o: 描くのは一つのレースで、推移には %1 レースあります: --race N か --course、--date、--number で一つ選んでください</translation>
    </message>
    <message>
        <source>%1 snapshot, %2 – %3</source>
        <translation>スナップショット %1 件、%2 – %3</translation>
    </message>
    <message>
        <source>%1 snapshots, %2 – %3</source>
        <translation>スナップショット %1 件、%2 – %3</translation>
    </message>
    <message>
        <source>単勝オッズ推移 (win odds)</source>
        <translation>単勝オッズ推移</translation>
    </message>
    <message>
        <source>odds (logarithmic)</source>
        <translation>オッズ (対数目盛)</translation>
    </message>
    <message>
        <source>announced</source>
        <translation>発表時刻</translation>
    </message>
    <message>
        <source>急落: down by %1% or more since the snapshot before;  × 取消: scratched</source>
        <translation>急落: 前回から %1% 以上の下落;  × 取消: 出走取消</translation>
    </message>
    <message>
        <source>枠連 change from the first snapshot to the last</source>
        <translation>枠連 初回から最終回までの変化</translation>
    </message>
    <message>
        <source>馬連 change from the first snapshot to the last</source>
        <translation>馬連 初回から最終回までの変化</translation>
    </message>
    <message>
        <source>−50% to +50%, the change of the odds;  framed: down by %1% or more between two snapshots (急落)</source>
        <translation>−50% から +50%: オッズの変化;  枠付き: 二つのスナップショットの間に %1% 以上の下落 (急落)</translation>
    </message>
    <message>
        <source>alert when a horse&apos;s or pair&apos;s implied share (1/odds, normalised) rose by N points or more</source>
        <translation>馬や組の支持率 (1/オッズを正規化したもの) が N ポイント以上上がったら知らせる</translation>
    </message>
    <message>
        <source>alert when the odds fell by PCT percent a minute or more, by the announcement times</source>
        <translation>発表時刻で見て、オッズが 1 分あたり PCT パーセント以上下がったら知らせる</translation>
    </message>
    <message>
        <source>alert when a horse or pair rose N places or more in popularity</source>
        <translation>人気が N 位以上上がったら知らせる</translation>
    </message>
    <message>
        <source>no alert for the N favourites of the newer snapshot</source>
        <translation>新しいスナップショットの上位 N 番人気は知らせない</translation>
    </message>
    <message>
        <source>no alert for what stands above ODDS in the newer snapshot</source>
        <translation>新しいスナップショットで ODDS より高いオッズのものは知らせない</translation>
    </message>
    <message>
        <source>alert when the odds fell by PCT percent or more, 0 to 100 (default 20)</source>
        <translation>オッズが PCT パーセント以上下がったら知らせる。0 から 100 (既定 20)</translation>
    </message>
    <message>
        <source>the database to store into: an SQLite file (made on first use), or a postgresql:// URL; it also keeps the alerts given</source>
        <translation>保存先のデータベース: SQLite ファイル (初回に作ります) か postgresql:// の URL。知らせた警告もここに残します</translation>
    </message>
    <message>
        <source>read the snapshots of this database (an SQLite file or a postgresql:// URL) before the FILEs</source>
        <translation>FILE より先にこのデータベース (SQLite ファイルか postgresql:// の URL) のスナップショットを読む</translation>
    </message>
    <message>
        <source>give the alerts of what the folders held at the start too, once</source>
        <translation>開始時にフォルダーにあったものの警告も一度だけ知らせる</translation>
    </message>
    <message>
        <source>store what the folders hold, give its alerts, and stop</source>
        <translation>フォルダーにあるものを保存し、その警告を知らせて終わる</translation>
    </message>
    <message>
        <source>run CMD for each alert with the alert&apos;s JSON on its standard input; its words are split as a shell splits them, but no shell runs unless CMD names one</source>
        <translation>警告ごとに CMD を実行し、警告の JSON を標準入力に渡す。語はシェルと同じように区切るが、CMD がシェルを指定しない限りシェルは使わない</translation>
    </message>
    <message>
        <source>how long a command of --exec may run before it is stopped (default 10)</source>
        <translation>--exec のコマンドを止めるまでの秒数 (既定 10)</translation>
    </message>
    <message>
        <source>the odds as they stood at TIME (HH:MM, or YYYY-MM-DD HH:MM): each race&apos;s latest snapshot announced then or before</source>
        <translation>TIME (HH:MM か YYYY-MM-DD HH:MM) 時点のオッズ: 各レースでその時刻までに発表された最新のスナップショット</translation>
    </message>
    <message>
        <source>only the snapshots announced at HH:MM or before</source>
        <translation>HH:MM までに発表されたスナップショットだけ</translation>
    </message>
    <message>
        <source>the moves from the last snapshot before HH:MM on, not the whole morning</source>
        <translation>朝全体でなく、HH:MM 以前の最後のスナップショットからの動き</translation>
    </message>
    <message>
        <source>the output: text (the default), csv, json or jsonl (JSON Lines: a mover a line)</source>
        <translation>出力: text (既定)、csv、json、jsonl (JSON Lines: 1 行に 1 件)</translation>
    </message>
    <message>
        <source>%1: %2 is not a time: give HH:MM, or YYYY-MM-DD HH:MM</source>
        <translation>%1: %2 は時刻ではありません: HH:MM か YYYY-MM-DD HH:MM を指定してください</translation>
    </message>
    <message>
        <source>%1: %2 is not a time: give HH:MM</source>
        <translation>%1: %2 は時刻ではありません: HH:MM を指定してください</translation>
    </message>
    <message>
        <source>--share-points: %1 is not a number of points above 0 and up to 100</source>
        <translation>--share-points: %1 は 0 より大きく 100 以下のポイント数ではありません</translation>
    </message>
    <message>
        <source>--per-minute: %1 is not a percentage a minute above 0 and up to 100</source>
        <translation>--per-minute: %1 は 0 より大きく 100 以下の毎分の百分率ではありません</translation>
    </message>
    <message>
        <source>--rank-jump: %1 is not a number of places from 1</source>
        <translation>--rank-jump: %1 は 1 以上の順位の数ではありません</translation>
    </message>
    <message>
        <source>--skip-favourites: %1 is not a count from 0</source>
        <translation>--skip-favourites: %1 は 0 以上の数ではありません</translation>
    </message>
    <message>
        <source>--max-odds: %1 is not odds of 1.0 or more</source>
        <translation>--max-odds: %1 は 1.0 以上のオッズではありません</translation>
    </message>
    <message>
        <source>--exec: %1 has an open quote</source>
        <translation>--exec: %1 の引用符が閉じていません</translation>
    </message>
    <message>
        <source>--exec: the command is empty</source>
        <translation>--exec: コマンドが空です</translation>
    </message>
    <message>
        <source>--exec-timeout: %1 is not a number of seconds from 1 to 3600</source>
        <translation>--exec-timeout: %1 は 1 から 3600 までの秒数ではありません</translation>
    </message>
    <message>
        <source>watch needs --db DB, the database to store into</source>
        <translation>watch には保存先のデータベース --db DB が要ります</translation>
    </message>
    <message>
        <source>watch needs a DIR to follow</source>
        <translation>watch には見張るフォルダー DIR が要ります</translation>
    </message>
    <message>
        <source>watch follows folders; - is none</source>
        <translation>watch が見張るのはフォルダーです。- はフォルダーではありません</translation>
    </message>
    <message>
        <source>--exec-timeout: applies to --exec only</source>
        <translation>--exec-timeout: --exec のときだけ使えます</translation>
    </message>
    <message>
        <source>--since: comes after --at</source>
        <translation>--since: --at より後になっています</translation>
    </message>
    <message>
        <source>no FILE given, and no --db</source>
        <translation>FILE も --db もありません</translation>
    </message>
    <message>
        <source>Each snapshot stored as it lands in the folders, each alert given once, as JSON Lines.</source>
        <translation>フォルダーに届いたスナップショットをその場で保存し、警告を一度ずつ JSON Lines で知らせます。</translation>
    </message>
    <message>
        <source>DIR is a folder a downloader writes snapshots into; folders made in it later are followed too. A file is taken once it is closed after writing or renamed into place. What the folders hold at the start is stored first, without alerts unless --alert-existing is given. Exit status 3 when an alert was given.</source>
        <translation>DIR はダウンローダーがスナップショットを書き込むフォルダーです。後からその中に作られたフォルダーも見張ります。ファイルは書き込み後に閉じられたとき、または名前を変えて置かれたときに取り込みます。開始時にあるものは先に保存し、--alert-existing がなければ警告しません。警告を知らせたときの終了ステータスは 3 です。</translation>
    </message>
    <message>
        <source>The day&apos;s steamers and drifters across all races, by the change in implied share.</source>
        <translation>全レースを通じたその日の人気上昇馬と人気下降馬を、支持率の変化の順に。</translation>
    </message>
    <message>
        <source>FILE is a snapshot of races (an odds data file or an archive), in any order; - reads standard input. With --db the stored snapshots are read first.</source>
        <translation>FILE はレースのスナップショット (オッズデータファイルか書庫) で、順序は問いません。- は標準入力を読みます。--db があれば保存済みのスナップショットを先に読みます。</translation>
    </message>
    <message>
        <source>cannot load the watch module: %1</source>
        <translation>見張りモジュールを読み込めません: %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>race                               who       from     to  chg %  share rank  times        rule</source>
        <translation>レース                             対象      前       後  変化%  支持率 人気 時刻         規則</translation>
    </message>
    <message>
        <source>Steamers (backed: implied share up)</source>
        <translation>人気上昇 (支持率が上がったもの)</translation>
    </message>
    <message>
        <source>Drifters (implied share down)</source>
        <translation>人気下降 (支持率が下がったもの)</translation>
    </message>
    <message>
        <source>no record</source>
        <translation>レコードがありません</translation>
    </message>
    <message>
        <source>record %1: another record of the same race, odds kind, announcement time and creation date is stored already</source>
        <translation>レコード %1: 同じレース、オッズの種別、発表時刻、作成日の別のレコードが保存済みです</translation>
    </message>
    <message>
        <source>the database did not take it</source>
        <translation>データベースが受け付けませんでした</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: フォルダーではありません</translation>
    </message>
    <message>
        <source>%1: cannot be followed: %2</source>
        <translation>%1: 見張れません: %2</translation>
    </message>
    <message>
        <source>the system&apos;s limit of inotify watches (fs.inotify.max_user_watches) is reached</source>
        <translation>システムの inotify の上限 (fs.inotify.max_user_watches) に達しました</translation>
    </message>
    <message>
        <source>the kernel&apos;s queue of folder events overflowed; the folders are read again</source>
        <translation>カーネルのフォルダーイベントの待ち行列があふれたため、フォルダーを読み直します</translation>
    </message>
    <message>
        <source>--exec: %1 alerts wait for their command already; this one is left out</source>
        <translation>--exec: すでに %1 件の警告がコマンドを待っているため、この警告は除きます</translation>
    </message>
    <message>
        <source>--exec: %1: %2</source>
        <translation>--exec: %1: %2</translation>
    </message>
    <message>
        <source>--exec: %1 ran longer than %2 s and was stopped</source>
        <translation>--exec: %1 が %2 秒を超えて動いたため止めました</translation>
    </message>
    <message>
        <source>--exec: %1 exited with status %2</source>
        <translation>--exec: %1 が終了ステータス %2 で終わりました</translation>
    </message>
    <message>
        <source>--exec: %1 was ended by signal %2</source>
        <translation>--exec: %1 がシグナル %2 で終わりました</translation>
    </message>
    <message>
        <source>%1: its watch tables were made by a newer quillora-odds (version %2; this one knows %3); left untouched</source>
        <translation>%1: 見張りの表は新しい版の quillora-odds が作ったものです (版 %2、この版が知るのは %3)。触らずにおきます</translation>
    </message>
    <message>
        <source>%1: its watch tables are of no version this quillora-odds knows; left untouched</source>
        <translation>%1: 見張りの表はこの quillora-odds の知らない版です。触らずにおきます</translation>
    </message>
    <message>
        <source>fair</source>
        <translation>理論</translation>
    </message>
    <message>
        <source>book %1  expected %2</source>
        <translation>控除込み合計 %1  払戻率から %2</translation>
    </message>
    <message>
        <source>top %1 %2</source>
        <translation>上位 %1 頭で %2</translation>
    </message>
    <message>
        <source>largest step after %1: x%2</source>
        <translation>最大の差 %1 番人気の後: %2 倍</translation>
    </message>
    <message>
        <source>warning: the book is far from what the payout rate gives: capped, void or damaged odds?</source>
        <translation>警告: 合計が払戻率から求まる値と大きく違います。上限、発売なし、壊れたオッズでは?</translation>
    </message>
    <message>
        <source>%1 against %2: the pairs each bracket pair covers</source>
        <translation>%1 と %2: 各枠の組に含まれる馬の組</translation>
    </message>
    <message>
        <source>bracket</source>
        <translation>枠連</translation>
    </message>
    <message>
        <source>quinella</source>
        <translation>馬連</translation>
    </message>
    <message>
        <source>pairs</source>
        <translation>組数</translation>
    </message>
    <message>
        <source>difference</source>
        <translation>差</translation>
    </message>
    <message>
        <source>the bracket pays more</source>
        <translation>枠連が得</translation>
    </message>
    <message>
        <source>the pairs pay more</source>
        <translation>馬連が得</translation>
    </message>
    <message>
        <source>%1 against what %2 implies (Harville)</source>
        <translation>%1 と %2 から求めた値 (ハービル)</translation>
    </message>
    <message>
        <source>market</source>
        <translation>市場</translation>
    </message>
    <message>
        <source>win</source>
        <translation>単勝から</translation>
    </message>
    <message>
        <source>ratio</source>
        <translation>比</translation>
    </message>
    <message>
        <source>backed beyond the win market</source>
        <translation>単勝より売れている</translation>
    </message>
    <message>
        <source>backed below the win market</source>
        <translation>単勝より売れていない</translation>
    </message>
    <message>
        <source>The pools against each other: each bracket pair against the quinella pairs it covers, and each quinella pair against the win market.</source>
        <translation>券種どうしの比較: 枠連の各組とそれに含まれる馬連の組、馬連の各組と単勝。</translation>
    </message>
    <message>
        <source>the view: bracket_quinella (枠連 against the 馬連 pairs it covers), quinella (馬連 against the win market) or all (the default)</source>
        <translation>比べるもの: bracket_quinella (枠連とそれに含まれる馬連の組)、quinella (馬連と単勝) か all (既定)</translation>
    </message>
    <message>
        <source>the share of each pool paid back, in percent: win, bracket quinella, quinella (default 80,77.5,77.5)</source>
        <translation>各券種の払戻率 (パーセント): 単勝、枠連、馬連の順 (既定 80,77.5,77.5)</translation>
    </message>
    <message>
        <source>--kind: %1 is not a view: use bracket_quinella, quinella or all</source>
        <translation>--kind: %1 は比べるものではありません。bracket_quinella、quinella か all を指定してください</translation>
    </message>
    <message>
        <source>--payout-rates: %1 is not three percentages above 0 and up to 100, win first: 80,77.5,77.5</source>
        <translation>--payout-rates: %1 は 0 より大きく 100 以下の三つのパーセントではありません。単勝から順に 80,77.5,77.5 のように指定してください</translation>
    </message>
    <message>
        <source>--pair-anomaly: %1 is not a ratio above 1</source>
        <translation>--pair-anomaly: %1 は 1 より大きい比ではありません</translation>
    </message>
    <message>
        <source>draw one race&apos;s brackets against their quinella pairs to the PNG file FILE instead (- writes standard output)</source>
        <translation>代わりに一つのレースの枠連とそれに含まれる馬連の組を PNG ファイル FILE に描く (- は標準出力)</translation>
    </message>
    <message>
        <source>-o: one race is drawn: choose one by --race N or --course, --date and --number</source>
        <translation>-o: 描くのは一つのレースです: --race N か --course、--date、--number で一つ選んでください</translation>
    </message>
    <message>
        <source>枠連 against the 馬連 pairs each bracket pair covers</source>
        <translation>枠連とそれに含まれる馬連の組</translation>
    </message>
    <message>
        <source>%1 runners; above: the bracket&apos;s odds, below: its pairs&apos; (1 / the sum of 1/odds)</source>
        <translation>%1 頭立て。上: 枠連のオッズ、下: その組の馬連から (1 / 1/オッズの合計)</translation>
    </message>
    <message>
        <source>−20% to +20%: green, the bracket pays more; orange, its pairs do</source>
        <translation>−20% から +20%: 緑は枠連が得、橙は馬連の組が得</translation>
    </message>
    <message>
        <source>left out: the %1 favourites</source>
        <translation>除外: 上位 %1 番人気</translation>
    </message>
    <message>
        <source>left out: odds above %1</source>
        <translation>除外: オッズ %1 を超えるもの</translation>
    </message>
    <message>
        <source>backed</source>
        <translation>支持増</translation>
    </message>
    <message>
        <source>fast</source>
        <translation>急ピッチ</translation>
    </message>
    <message>
        <source>up in rank</source>
        <translation>人気上昇</translation>
    </message>
    <message>
        <source>fast: down by %1% a minute or more</source>
        <translation>急ピッチ: 1 分あたり %1% 以上下がったもの</translation>
    </message>
    <message>
        <source>backed: implied share up by %1 points or more</source>
        <translation>支持増: 支持率が %1 ポイント以上上がったもの</translation>
    </message>
    <message>
        <source>up in rank: up %1 places or more in popularity</source>
        <translation>人気上昇: 人気が %1 位以上上がったもの</translation>
    </message>
    <message>
        <source>exit with 3 when an alert was found: a sharp fall, or a move another alert rule asks for</source>
        <translation>知らせるべき動き (急落、またはほかの知らせる規則に当たる動き) があれば終了ステータス 3 で終わる</translation>
    </message>
    <message>
        <source>v: an alert since the snapshot before, by the rules below</source>
        <translation>v: 前のスナップショットから下の規則に当たる動き</translation>
    </message>
    <message>
        <source>Race days %1 to %2</source>
        <translation>開催日 %1 から %2</translation>
    </message>
    <message>
        <source>Race days from %1</source>
        <translation>開催日 %1 以降</translation>
    </message>
    <message>
        <source>Race days up to %1</source>
        <translation>開催日 %1 まで</translation>
    </message>
    <message>
        <source>All race days</source>
        <translation>すべての開催日</translation>
    </message>
    <message>
        <source>%1: %2 races judged, %3 void left out; %4 flags of races without a result</source>
        <translation>%1: 判定したレース %2、不成立で除外 %3、結果のないレースの検出 %4</translation>
    </message>
    <message>
        <source>rule          kind              flagged    won  hit %  no odds   staked  returned  return %</source>
        <translation>ルール        券種               対象数   的中 的中率 オッズ無     投資      払戻    回収率</translation>
    </message>
    <message>
        <source>the database of the races&apos; snapshots (an SQLite file or a postgresql:// URL), which keeps the results beside them</source>
        <translation>レースのスナップショットのデータベース (SQLite ファイルか postgresql:// URL)。結果もそこに保存します</translation>
    </message>
    <message>
        <source>only the races of DATE (as 2026-11-22) and after</source>
        <translation>DATE (2026-11-22 のように) 以降のレースだけ</translation>
    </message>
    <message>
        <source>only the races of DATE (as 2026-11-22) and before</source>
        <translation>DATE (2026-11-22 のように) 以前のレースだけ</translation>
    </message>
    <message>
        <source>the output: text (the default), csv or json</source>
        <translation>出力: text (既定)、csv、json</translation>
    </message>
    <message>
        <source>%1: %2 is not a date: give it as 2026-11-22</source>
        <translation>%1: %2 は日付ではありません: 2026-11-22 のように指定してください</translation>
    </message>
    <message>
        <source>--format: report writes text, csv or json</source>
        <translation>--format: report が書けるのは text、csv、json です</translation>
    </message>
    <message>
        <source>results needs --db DB, the database of the races&apos; snapshots</source>
        <translation>results にはレースのスナップショットのデータベース --db DB が要ります</translation>
    </message>
    <message>
        <source>report needs --db DB, the database of the snapshots and results</source>
        <translation>report にはスナップショットと結果のデータベース --db DB が要ります</translation>
    </message>
    <message>
        <source>report reads the database alone: no FILE is taken</source>
        <translation>report はデータベースだけを読みます: FILE は取りません</translation>
    </message>
    <message>
        <source>--to: comes before --from</source>
        <translation>--to: --from より前です</translation>
    </message>
    <message>
        <source>The races&apos; results kept beside their snapshots, for report to judge the alerts by.</source>
        <translation>レースの結果をスナップショットと並べて保存します。report がアラートを判定するのに使います。</translation>
    </message>
    <message>
        <source>FILE.csv holds a row a race: course,date,meeting,day,race,first,second,third; a dead heat as 3=7, void in first for a void race; - reads standard input. A result stored before is not stored again.</source>
        <translation>FILE.csv は 1 レース 1 行: course,date,meeting,day,race,first,second,third。同着は 3=7、不成立のレースは first に void。- は標準入力を読みます。保存済みの結果は二度保存しません。</translation>
    </message>
    <message>
        <source>What each alert rule&apos;s horses and pairs, and the favourites, won and returned at the final odds.</source>
        <translation>各アラート規則が検出した馬と組、そして人気馬が、最終オッズで的中し払い戻した額。</translation>
    </message>
    <message>
        <source>Reads the snapshots and results of the database DB: each race&apos;s moves are judged by the alert rules as watch judges them, and what they flagged by the race&apos;s result.</source>
        <translation>データベース DB のスナップショットと結果を読みます: 各レースの動きを watch と同じアラート規則で判定し、検出したものをレースの結果で判定します。</translation>
    </message>
    <message>
        <source>%1: its results table was made by a newer quillora-odds (version %2; this one knows %3); left untouched</source>
        <translation>%1: 結果の表は新しい quillora-odds が作ったものです (バージョン %2。これが知るのは %3)。手を付けません</translation>
    </message>
    <message>
        <source>%1: its results table is of no version this quillora-odds knows; left untouched</source>
        <translation>%1: 結果の表はこの quillora-odds の知らないバージョンです。手を付けません</translation>
    </message>
    <message>
        <source>larger than a file of results can be (64 MiB)</source>
        <translation>結果のファイルとしては大きすぎます (64 MiB)</translation>
    </message>
    <message>
        <source>%1: line %2: %3; the row is left out</source>
        <translation>%1: %2 行目: %3。この行は除きます</translation>
    </message>
    <message>
        <source>%1: line %2: %3</source>
        <translation>%1: %2 行目: %3</translation>
    </message>
    <message>
        <source>%1: no such race is stored; the row is left out</source>
        <translation>%1: このレースは保存されていません。この行は除きます</translation>
    </message>
    <message>
        <source>%1: another result of the race is stored (%2); it is kept and the row is left out</source>
        <translation>%1: このレースには別の結果が保存されています (%2)。そちらを残し、この行は除きます</translation>
    </message>
    <message>
        <source>%1: %2 result read, %3 new, %4 stored before</source>
        <translation>%1: 結果 %2 件を読み、新規 %3 件、保存済み %4 件</translation>
    </message>
    <message>
        <source>%1: %2 results read, %3 new, %4 stored before</source>
        <translation>%1: 結果 %2 件を読み、新規 %3 件、保存済み %4 件</translation>
    </message>
    <message>
        <source>%1: the stored result of a race of %2 cannot be read; it is left out</source>
        <translation>%1: %2 のレースの保存された結果が読めません。除きます</translation>
    </message>
    <message>
        <source>The day&apos;s races, odds over time, movers and alerts as a page in the browser, live as snapshots are stored.</source>
        <translation>その日のレース、オッズの推移、オッズの動きとアラートをブラウザーのページで見せます。スナップショットが保存されるとすぐに更新します。</translation>
    </message>
    <message>
        <source>Prints the page&apos;s address and serves it until stopped (Ctrl+C). --watch DIR stores each snapshot that lands in DIR, as watch does.</source>
        <translation>ページのアドレスを表示し、止められるまで (Ctrl+C) ページを配信します。--watch DIR は DIR に届いたスナップショットを watch と同じように保存します。</translation>
    </message>
    <message>
        <source>store each snapshot file that lands in DIR (and its folders) once it is whole; may be given again</source>
        <translation>DIR (とその下のフォルダー) に届いたスナップショットのファイルを、書き終わってから保存します。何度でも指定できます</translation>
    </message>
    <message>
        <source>the address to serve on (default 127.0.0.1 and a free port); 0.0.0.0 opens the page to the network</source>
        <translation>配信するアドレス (既定は 127.0.0.1 と空いているポート)。0.0.0.0 はページをネットワークに公開します</translation>
    </message>
    <message>
        <source>a secret every request must carry (the printed address holds it)</source>
        <translation>すべてのリクエストに必要な秘密の文字列 (表示されるアドレスに含まれます)</translation>
    </message>
    <message>
        <source>--watch: the name of the folder is empty</source>
        <translation>--watch: フォルダーの名前が空です</translation>
    </message>
    <message>
        <source>--listen: HOST:PORT, such as 127.0.0.1:8080</source>
        <translation>--listen: 127.0.0.1:8080 のように HOST:PORT で指定します</translation>
    </message>
    <message>
        <source>--token: at least 8 characters</source>
        <translation>--token: 8 文字以上にしてください</translation>
    </message>
    <message>
        <source>--token: letters, digits and - _ . ~ only</source>
        <translation>--token: 英字、数字と - _ . ~ だけが使えます</translation>
    </message>
    <message>
        <source>serve needs --db DB, the database to show</source>
        <translation>serve には見せるデータベース --db DB が必要です</translation>
    </message>
    <message>
        <source>serve takes no FILE: --watch DIR follows a folder</source>
        <translation>serve は FILE を取りません: フォルダーを追うには --watch DIR を使います</translation>
    </message>
    <message>
        <source>--listen %1: the address cannot be taken</source>
        <translation>--listen %1: そのアドレスを使えません</translation>
    </message>
    <message>
        <source>--listen %1: the page is open to the network; every machine that reaches this one can read it%2</source>
        <translation>--listen %1: ページはネットワークに公開されています。このマシンに届くどのマシンからも読めます%2</translation>
    </message>
    <message>
        <source> (no --token guards it)</source>
        <translation> (--token による保護はありません)</translation>
    </message>
    <message>
        <source>green corner: backed %1 times or more beyond the win market (Harville) in the last snapshot</source>
        <translation>緑の角: 最後のスナップショットで単勝から見た確率 (Harville) の %1 倍以上買われている組</translation>
    </message>
    <message>
        <source>cannot load the page server&apos;s module: %1</source>
        <translation>ページ配信のモジュールを読み込めません: %1</translation>
    </message>
    <message>
        <source>pair beyond win</source>
        <translation>単勝比で異常</translation>
    </message>
    <message>
        <source>pair beyond win: a quinella pair&apos;s market probability crossed %1 times what the win market implies</source>
        <translation>単勝比で異常: 馬連の組の市場の確率が単勝から求めた値の %1 倍を超えた</translation>
    </message>
    <message>
        <source>a quinella pair backed RATIO times or more beyond what the win market implies (Harville): compare marks it, and one below 1/RATIO of it (default 1.5); diff, history, watch and movers alert as a pair crosses it</source>
        <translation>単勝から求めた値 (Harville) の RATIO 倍以上に売れている馬連の組: compare はそれに印を付け、1/RATIO 以下の組にも付ける (既定 1.5)。diff、history、watch、movers は組がそれを超えたときに知らせる</translation>
    </message>
    <message>
        <source>show a desktop notification for each alert, through the notification service of the session bus</source>
        <translation>知らせごとにデスクトップ通知を出す (セッションバスの通知サービスを通して)</translation>
    </message>
    <message>
        <source>%1 %2 %3</source>
        <translation>%1 %2 %3</translation>
    </message>
    <message>
        <source>%1 to %2 (%3%), share %4 points: %5</source>
        <translation>%1 → %2 (%3%)、支持率 %4 ポイント: %5</translation>
    </message>
    <message>
        <source>in %1 minutes</source>
        <translation>%1 分間で</translation>
    </message>
    <message>
        <source>--notify: no desktop notification service answers (%1); the alerts go on on standard output</source>
        <translation>--notify: デスクトップの通知サービスが応えません (%1)。知らせは標準出力に続けます</translation>
    </message>
    <message>
        <source>draw the board to the PNG file FILE instead (- writes standard output): the races down, each race&apos;s largest steamers and drifters first</source>
        <translation>一覧の代わりにボードを PNG ファイル FILE に描く (- は標準出力): レースを縦に並べ、各レースの大きく買われた馬と売られた馬から</translation>
    </message>
    <message>
        <source>Movers of the day: steamers and drifters</source>
        <translation>この日の大きな動き: 買われた馬と売られた馬</translation>
    </message>
    <message>
        <source>%1 races; each race&apos;s largest moves in implied share first</source>
        <translation>%1 レース。各レースで支持率の動きの大きい順</translation>
    </message>
    <message>
        <source>no moves</source>
        <translation>動きはありません</translation>
    </message>
    <message>
        <source>−5 to +5 share points: blue, drifting; red, backed; framed, an alert rule met; odds first → last</source>
        <translation>−5 から +5 ポイント: 青は売られ、赤は買われ、枠は知らせの規則に当たったもの。オッズは最初 → 最後</translation>
    </message>
    <message>
        <source>-o: draws the board; --format and --encoding do not apply</source>
        <translation>-o: ボードを描きます。--format と --encoding は使えません</translation>
    </message>
    <message>
        <source>standard output: write failed; the results were stored: %1</source>
        <translation>標準出力: 書き込みに失敗しました。結果は保存済みです: %1</translation>
    </message>
</context>
<context>
    <name>Results</name>
    <message>
        <source>no first place</source>
        <translation>1 着がありません</translation>
    </message>
    <message>
        <source>a dead heat leaves the next place empty</source>
        <translation>同着の次の着順は空けてください</translation>
    </message>
    <message>
        <source>a place is empty before a later one</source>
        <translation>後の着順の前に空いた着順があります</translation>
    </message>
    <message>
        <source>a horse is placed twice</source>
        <translation>同じ馬が二度あります</translation>
    </message>
    <message>
        <source>the first row must be the header course,date,meeting,day,race,first,second,third</source>
        <translation>最初の行は見出し course,date,meeting,day,race,first,second,third でなければなりません</translation>
    </message>
    <message>
        <source>a row has 8 fields</source>
        <translation>行のフィールドは 8 つです</translation>
    </message>
    <message>
        <source>the race is not named by course code, date YYYY-MM-DD, meeting, day and race number</source>
        <translation>レースが競馬場コード、日付 YYYY-MM-DD、回、日、レース番号で示されていません</translation>
    </message>
    <message>
        <source>a void race has no places</source>
        <translation>不成立のレースに着順はありません</translation>
    </message>
    <message>
        <source>a place is not horse numbers 1 to 18 joined by =</source>
        <translation>着順が 1 から 18 の馬番 (同着は = でつなぐ) ではありません</translation>
    </message>
</context>
</TS>
