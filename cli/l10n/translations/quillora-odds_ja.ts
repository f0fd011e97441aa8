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
        <source>--race: %1 is no store index: give a number from 0, as list shows it</source>
        <translation>--race: %1 は番号ではありません: list が表示する 0 からの番号を指定してください</translation>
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
        <source>--race and --all: give one of them</source>
        <translation>--race と --all: どちらか一つを指定してください</translation>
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
        <source>only the race of store index N, as list shows it</source>
        <translation>list が表示する番号 N のレースだけ</translation>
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
        <source>mark the odds that fell by PCT percent or more, 0 to 100 (default 20)</source>
        <translation>PCT パーセント以上下がったオッズに印を付けます。0 から 100 (既定 20)</translation>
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
        <source>--race %1: no such race: none is loaded</source>
        <translation>--race %1: そのレースはありません: 一つも読み込まれていません</translation>
    </message>
    <message>
        <source>--race %1: no such race: %2 loaded, store index 0 to %3</source>
        <translation>--race %1: そのレースはありません: 読み込んだのは %2 レース、番号 0 から %3 です</translation>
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
        <source>--race: %1 is no race of the history: give a number from 0, as the history numbers them</source>
        <translation>--race: %1 は推移のレースの番号ではありません: 推移の表示と同じく 0 からの番号を指定してください</translation>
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
        <source>only race N of the history, numbered from 0 as it shows them</source>
        <translation>推移のレース N だけ (表示と同じく 0 からの番号)</translation>
    </message>
    <message>
        <source>exit with 3 when a sharp fall was found</source>
        <translation>急落があれば終了ステータス 3 で終わる</translation>
    </message>
    <message>
        <source>draw one race to FILE instead: its win odds over time, or with --kind bracket_quinella or quinella each pair&apos;s change</source>
        <translation>代わりに 1 レースを FILE に描く: 単勝オッズの推移、または --kind bracket_quinella か quinella で各組の変化</translation>
    </message>
    <message>
        <source>--race %1: no such race: the history has none</source>
        <translation>--race %1: そのレースはありません: 推移にレースがありません</translation>
    </message>
    <message>
        <source>--race %1: no such race: the history has %2, race 0 to %3</source>
        <translation>--race %1: そのレースはありません: 推移のレースは %2 で、番号 0 から %3 です</translation>
    </message>
    <message>
        <source>--png: no race to draw</source>
        <translation>--png: 描くレースがありません</translation>
    </message>
    <message>
        <source>--png: one race is drawn: choose one of the %1 with --race, 0 to %2</source>
        <translation>--png: 描くのは 1 レースです: %1 レースのうち 1 つを --race で選んでください (0 から %2)</translation>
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
</context>
</TS>
