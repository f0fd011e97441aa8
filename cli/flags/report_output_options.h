// The option table's entries of report's output, after the alert rules that
// report shares with watch (watch_options.h): not a header of its own, but
// part of the table in flags/table.cpp, which includes it there.
    AllTablesKindOption(Bit(Command::Report)),
    {"format",
     'f',
     Value::Required,
     "FORMAT",
     QT_TRANSLATE_NOOP("L10n", "the output: text (the default), csv or json"),
     Bit(Command::Report),
     {"text", "csv", "json"},
     false,
     nullptr,
     "text",
     ApplyFormat},
    EncodingOption(Bit(Command::Report)),
    ExcelOption(Bit(Command::Report)),
    CompactOption(Bit(Command::Report)),
