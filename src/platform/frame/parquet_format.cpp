/*
 * Converts Parquet's footer and page headers between Thrift compact bytes and plain structs.
 * Reading is built on read_struct, which walks the fields of one struct and hands each to a
 * callback; nested structs are parsed by calling the matching parse function from inside that
 * callback, so a single CompactReader moves forward through the whole tree. Required fields are
 * checked once a struct has ended, while unknown fields are skipped so that newer files can still
 * be read. Writing goes the other way through one CompactWriter, with matching field ids and every
 * opened struct closed in turn.
 */
#include "platform/frame/parquet_format_p.h"

#include "platform/frame/parquet_thrift_p.h"

namespace tessaro::frame::parquet::detail {

namespace {

// Calls `on_field(id, type)` for each field of the struct at the reader's position; the
// callback reads the value or returns false to have it skipped.
template <class F>
void read_struct(CompactReader& r, F&& on_field) {
    // The callback must consume exactly one value when it returns true and nothing when it returns
    // false. Otherwise the next field header would be read from the wrong byte.
    r.begin_struct();
    int16_t id = 0;
    CType type = CType::Stop;
    while (r.next_field(id, type))
        if (!on_field(id, type)) r.skip(type);
}

// Called after read_struct has returned, since fields may be absent and only the end of the struct
// shows which ones came.
void require(bool present, const char* structure, const char* field) {
    if (!present) corrupt(std::string("thiếu trường bắt buộc ") + structure + "." + field);
}

// Checks the field and element types, then calls `on_element` once per entry. Each call must read
// exactly one element, because list elements have no headers of their own that would allow
// resynchronising.
template <class F>
void read_list(CompactReader& r, CType type, CType element, F&& on_element) {
    r.expect(type, CType::List);
    const ListHeader h = r.read_list_header();
    // An empty list has no elements to misread, so its element type isn't compared.
    if (h.size > 0 && h.element != element) {
        // Bools in lists may be sent with either bool type nibble.
        const bool both_bool = (element == CType::BoolTrue || element == CType::BoolFalse) &&
                               (h.element == CType::BoolTrue || h.element == CType::BoolFalse);
        // Integers of any width share one encoding (zigzag varints); read them alike.
        auto varint = [](CType t) { return t == CType::I16 || t == CType::I32 || t == CType::I64; };
        const bool both_int = varint(element) && varint(h.element);
        if (!both_bool && !both_int) corrupt("danh sách Thrift có kiểu phần tử sai");
    }
    for (int64_t i = 0; i < h.size; ++i) on_element();
}

// Reads the time unit, a union whose field id is the value: 1 milliseconds, 2 microseconds, 3
// nanoseconds, returned as 0, 1, 2. write_logical_type adds the 1 back. Any other id leaves -1 and
// is rejected, as the stored numbers could not be interpreted without a unit.
int unit_of(CompactReader& r) {
    int unit = -1;
    read_struct(r, [&](int16_t id, CType) {
        if (id >= 1 && id <= 3) unit = id - 1;
        return false;  // the unit structs are empty; skip them
    });
    if (unit < 0) corrupt("đơn vị thời gian không hợp lệ");
    return unit;
}

// A union again: the id of the field present selects the kind. Kinds without parameters set `kind`
// and return false, so that read_struct skips their empty struct; kinds with parameters read their
// struct here and return true.
LogicalType parse_logical_type(CompactReader& r) {
    LogicalType lt;
    read_struct(r, [&](int16_t id, CType type) {
        // Every member of this union is a struct, so a field of another type is skipped and leaves
        // the kind as it was.
        if (type != CType::Struct) return false;
        using K = LogicalType::Kind;
        switch (id) {
            case 1: lt.kind = K::String; return false;
            case 2: lt.kind = K::Map; return false;
            case 3: lt.kind = K::List; return false;
            case 4: lt.kind = K::Enum; return false;
            case 5: {
                // Both parameters must be present. Their ranges are not looked at here, only that
                // they were sent.
                lt.kind = K::Decimal;
                bool has_scale = false, has_precision = false;
                read_struct(r, [&](int16_t fid, CType ft) {
                    if (fid == 1) { lt.scale = r.field_i32(ft); has_scale = true; return true; }
                    if (fid == 2) { lt.precision = r.field_i32(ft); has_precision = true; return true; }
                    return false;
                });
                require(has_scale && has_precision, "DecimalType", "scale/precision");
                return true;
            }
            case 6: lt.kind = K::Date; return false;
            case 7:
            case 8: {
                // Time and timestamp have the same two fields, so they share the code and differ
                // only in the kind.
                lt.kind = id == 7 ? K::Time : K::Timestamp;
                bool has_utc = false, has_unit = false;
                read_struct(r, [&](int16_t fid, CType ft) {
                    if (fid == 1) { lt.adjusted_to_utc = r.field_bool(ft); has_utc = true; return true; }
                    // A unit that isn't a struct is skipped, which leaves has_unit false and makes
                    // the check below fail.
                    if (fid == 2 && ft == CType::Struct) { lt.unit = unit_of(r); has_unit = true; return true; }
                    return false;
                });
                require(has_utc && has_unit, "TimestampType", "isAdjustedToUTC/unit");
                return true;
            }
            case 10: {
                lt.kind = K::Integer;
                bool has_width = false, has_signed = false;
                read_struct(r, [&](int16_t fid, CType ft) {
                    // The width is a Thrift byte, stored raw and not as a varint, hence read_byte
                    // rather than field_i32.
                    if (fid == 1 && ft == CType::Byte) { lt.bit_width = r.read_byte(); has_width = true; return true; }
                    if (fid == 2) { lt.is_signed = r.field_bool(ft); has_signed = true; return true; }
                    return false;
                });
                require(has_width && has_signed, "IntType", "bitWidth/isSigned");
                return true;
            }
            case 11: lt.kind = K::Unknown; return false;
            case 12: lt.kind = K::Json; return false;
            case 13: lt.kind = K::Bson; return false;
            case 14: lt.kind = K::Uuid; return false;
            case 15: lt.kind = K::Float16; return false;
            default: return false;  // a newer kind: ignored, the converted type decides
        }
    });
    return lt;
}

// Reads one node of the schema, which the footer stores as a flat list with `num_children` telling
// how many nodes belong below a group. Only the name is required here; the other fields stay unset
// if they are absent, which lets serialize_file_metadata leave them out again.
SchemaElement parse_schema_element(CompactReader& r) {
    SchemaElement e;
    bool has_name = false;
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: e.type = r.field_i32(type); return true;
            case 2: e.type_length = r.field_i32(type); return true;
            case 3: e.repetition = r.field_i32(type); return true;
            case 4: e.name = r.field_string(type); has_name = true; return true;
            case 5: e.num_children = r.field_i32(type); return true;
            case 6: e.converted_type = r.field_i32(type); return true;
            case 7: e.scale = r.field_i32(type); return true;
            case 8: e.precision = r.field_i32(type); return true;
            case 10:
                // A mistyped logical type is passed over and not treated as an error, so the
                // element keeps its other fields and logical_type stays unset.
                if (type != CType::Struct) return false;
                e.logical_type = parse_logical_type(r);
                return true;
            default: return false;
        }
    });
    require(has_name, "SchemaElement", "name");
    return e;
}

// Each statistic is optional, so nothing is required at the end: an empty struct gives a
// Statistics with no values set. The max and min are kept as raw bytes, whose meaning depends on
// the column type.
Statistics parse_statistics(CompactReader& r) {
    Statistics s;
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            // Fields 1 and 2 (the legacy max/min) are skipped on purpose: their order is
            // undefined for many types.
            case 3: s.null_count = r.field_i64(type); return true;
            case 5: s.max_value = r.field_string(type); return true;
            case 6: s.min_value = r.field_string(type); return true;
            default: return false;
        }
    });
    return s;
}

ColumnMetaData parse_column_metadata(CompactReader& r) {
    ColumnMetaData m;
    // Indexed by field id, so the array must be larger than the highest id marked in it, 9 here.
    // Fields 11 and 12 are optional and leave it alone; a new required field with a higher id
    // would need a larger array.
    bool has[10] = {};
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: m.type = r.field_i32(type); has[1] = true; return true;
            case 2:
                // Appends one entry per list element. The lambda reads through the same reader as
                // the enclosing struct, so when the list ends the reader stands at the next field.
                read_list(r, type, CType::I32, [&] { m.encodings.push_back(r.read_i32()); });
                has[2] = true;
                return true;
            case 3:
                read_list(r, type, CType::Binary, [&] { m.path_in_schema.push_back(r.read_string()); });
                has[3] = true;
                return true;
            case 4: m.codec = r.field_i32(type); has[4] = true; return true;
            case 5: m.num_values = r.field_i64(type); has[5] = true; return true;
            case 6: m.total_uncompressed_size = r.field_i64(type); has[6] = true; return true;
            case 7: m.total_compressed_size = r.field_i64(type); has[7] = true; return true;
            case 9: m.data_page_offset = r.field_i64(type); has[9] = true; return true;
            // Optional, and therefore without a flag: when it is absent the offset stays unset,
            // and no dictionary page is announced for the chunk.
            case 11: m.dictionary_page_offset = r.field_i64(type); return true;
            case 12:
                if (type != CType::Struct) return false;
                m.statistics = parse_statistics(r);
                return true;
            default: return false;
        }
    });
    // Separate checks let the message name the exact field that is missing.
    require(has[1], "ColumnMetaData", "type");
    require(has[3], "ColumnMetaData", "path_in_schema");
    require(has[4], "ColumnMetaData", "codec");
    require(has[5], "ColumnMetaData", "num_values");
    require(has[7], "ColumnMetaData", "total_compressed_size");
    require(has[9], "ColumnMetaData", "data_page_offset");
    return m;
}

ColumnChunk parse_column_chunk(CompactReader& r) {
    ColumnChunk c;
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: c.file_path = r.field_string(type); return true;
            case 2: c.file_offset = r.field_i64(type); return true;
            case 3:
                // Unlike the optional structs elsewhere, column metadata of the wrong type is an
                // error here and not a skip. If the field is absent altogether, meta_data just
                // stays unset.
                if (type != CType::Struct) corrupt("trường Thrift có kiểu sai");
                c.meta_data = parse_column_metadata(r);
                return true;
            case 8:
            // Either of the two encryption fields marks the chunk. Returning false skips their
            // content, so the parse carries on and the flag is what tells the caller that the
            // chunk is encrypted.
            case 9: c.encrypted = true; return false;
            default: return false;
        }
    });
    return c;
}

// Reads one horizontal slice of the table with its column chunks. Columns and row count must be
// there; the byte sizes and the offset may be missing without an error.
RowGroup parse_row_group(CompactReader& r) {
    RowGroup g;
    bool has_columns = false, has_rows = false;
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1:
                // Three levels nest here: each list element is a column chunk, which in turn reads
                // its metadata and statistics, before the loop goes on to the next chunk.
                read_list(r, type, CType::Struct, [&] { g.columns.push_back(parse_column_chunk(r)); });
                has_columns = true;
                return true;
            case 2: g.total_byte_size = r.field_i64(type); return true;
            case 3: g.num_rows = r.field_i64(type); has_rows = true; return true;
            case 5: g.file_offset = r.field_i64(type); return true;
            case 6: g.total_compressed_size = r.field_i64(type); return true;
            default: return false;
        }
    });
    require(has_columns, "RowGroup", "columns");
    require(has_rows, "RowGroup", "num_rows");
    return g;
}

// The union's field id names the order. An id that isn't known yields Unknown and no error, so the
// list built by parse_file_metadata still has one entry per element and later entries keep their
// positions.
ColumnOrder parse_column_order(CompactReader& r) {
    ColumnOrder order = ColumnOrder::Unknown;
    read_struct(r, [&](int16_t id, CType) {
        if (id == 1) order = ColumnOrder::TypeDefined;
        else if (id == 2) order = ColumnOrder::Ieee754Total;
        else if (id == 3) order = ColumnOrder::Int96Timestamp;
        // The members carry nothing of use here, so read_struct skips them after their id has been
        // noted.
        return false;
    });
    return order;
}

// All four fields are required, the level encodings included, even for a column without levels.
// Any further field, such as page statistics, is skipped.
DataPageHeader parse_data_page_header(CompactReader& r) {
    DataPageHeader h;
    bool has[5] = {};
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: h.num_values = r.field_i32(type); has[1] = true; return true;
            case 2: h.encoding = r.field_i32(type); has[2] = true; return true;
            case 3: h.definition_level_encoding = r.field_i32(type); has[3] = true; return true;
            case 4: h.repetition_level_encoding = r.field_i32(type); has[4] = true; return true;
            default: return false;
        }
    });
    require(has[1] && has[2] && has[3] && has[4], "DataPageHeader", "num_values/encoding");
    return h;
}

// Reads the header part that belongs to a dictionary page. The value count and its encoding are
// both needed to decode the entries, so a header lacking either is refused.
DictionaryPageHeader parse_dictionary_page_header(CompactReader& r) {
    DictionaryPageHeader h;
    bool has_values = false, has_encoding = false;
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: h.num_values = r.field_i32(type); has_values = true; return true;
            case 2: h.encoding = r.field_i32(type); has_encoding = true; return true;
            default: return false;
        }
    });
    require(has_values && has_encoding, "DictionaryPageHeader", "num_values/encoding");
    return h;
}

// In the second page version the byte lengths of both level sections are given in the header, so
// levels and values can be told apart before anything is decompressed.
DataPageHeaderV2 parse_data_page_header_v2(CompactReader& r) {
    DataPageHeaderV2 h;
    bool has[7] = {};
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: h.num_values = r.field_i32(type); has[1] = true; return true;
            case 2: h.num_nulls = r.field_i32(type); has[2] = true; return true;
            case 3: h.num_rows = r.field_i32(type); has[3] = true; return true;
            case 4: h.encoding = r.field_i32(type); has[4] = true; return true;
            case 5: h.definition_levels_byte_length = r.field_i32(type); has[5] = true; return true;
            case 6: h.repetition_levels_byte_length = r.field_i32(type); has[6] = true; return true;
            // Optional in the format, so it has no entry in `has`; if it is absent, the initial
            // value from DataPageHeaderV2 stands.
            case 7: h.is_compressed = r.field_bool(type); return true;
            default: return false;
        }
    });
    // Fields 1 to 6 are required one by one but share one message, so the error doesn't tell which
    // of them was missing.
    for (int i = 1; i <= 6; ++i) require(has[i], "DataPageHeaderV2", "num_values/num_nulls/num_rows/encoding");
    return h;
}

// ---- writing ----

void write_logical_type(CompactWriter& w, const LogicalType& lt) {
    using K = LogicalType::Kind;
    // Opens the union struct itself. The caller must have written only the field header with
    // `w.field`, because field_struct_begin would open a struct of its own as well.
    w.begin_struct();
    switch (lt.kind) {
        // A kind without parameters is an empty struct under its id, closed as soon as it is
        // opened.
        case K::String: w.field_struct_begin(1); w.end_struct(); break;
        case K::Date: w.field_struct_begin(6); w.end_struct(); break;
        case K::Timestamp:
            w.field_struct_begin(8);
            w.field_bool(1, lt.adjusted_to_utc);
            w.field_struct_begin(2);
            // The unit is again a union, so its value becomes a field id: unit 1 is written as an
            // empty struct with id 2. The three end_struct calls below close the unit member, the
            // unit union and the timestamp, from the inside out.
            w.field_struct_begin(int16_t(lt.unit + 1));
            w.end_struct();
            w.end_struct();
            w.end_struct();
            break;
        case K::Integer:
            w.field_struct_begin(10);
            w.field(1, CType::Byte);
            // A Thrift byte has no varint form, so the raw byte is pushed right after its field
            // header, matching read_byte on the way in.
            w.bytes().push_back(char(lt.bit_width));
            w.field_bool(2, lt.is_signed);
            w.end_struct();
            break;
        // Other kinds leave the union empty, and reading that back sets no kind. A kind that is to
        // be written needs a case of its own here.
        default: break;
    }
    w.end_struct();
}

// Writes just the values that are set, with max under id 5 and min under id 6 as parse_statistics
// expects. Like write_logical_type, it opens its own struct, so the field header must come from
// the caller.
void write_statistics(CompactWriter& w, const Statistics& s) {
    w.begin_struct();
    if (s.null_count) w.field_i64(3, *s.null_count);
    if (s.max_value) w.field_binary(5, *s.max_value);
    if (s.min_value) w.field_binary(6, *s.min_value);
    w.end_struct();
}

}  // namespace

// Parses the footer. The row groups pull in their chunks through the nested parse functions, so
// when this returns the whole tree is in memory and nothing in the page data has been read.
FileMetaData parse_file_metadata(const uint8_t* data, size_t size) {
    CompactReader r(data, size);
    FileMetaData m;
    bool has[5] = {};
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: m.version = r.field_i32(type); has[1] = true; return true;
            case 2:
                read_list(r, type, CType::Struct, [&] { m.schema.push_back(parse_schema_element(r)); });
                has[2] = true;
                return true;
            case 3: m.num_rows = r.field_i64(type); has[3] = true; return true;
            case 4:
                read_list(r, type, CType::Struct, [&] { m.row_groups.push_back(parse_row_group(r)); });
                has[4] = true;
                return true;
            case 6: m.created_by = r.field_string(type); return true;
            case 7: {
                // Collected in a local vector and then moved in, so that a list that was sent but
                // is empty can be told from one that was never sent.
                std::vector<ColumnOrder> orders;
                read_list(r, type, CType::Struct, [&] { orders.push_back(parse_column_order(r)); });
                m.column_orders = std::move(orders);
                return true;
            }
            // Only records that the field for the encryption algorithm was present; its content is
            // skipped and the rest of the footer is still read.
            case 8: m.encrypted = true; return false;
            default: return false;
        }
    });
    // Schema, row count and row groups are needed to make any sense of the file. The other fields
    // may be absent without failing the parse.
    require(has[2], "FileMetaData", "schema");
    require(has[3], "FileMetaData", "num_rows");
    require(has[4], "FileMetaData", "row_groups");
    return m;
}

// Parses the header at the start of `data`, which may extend past it into the page body. The
// length of a header is stored nowhere, so the reader's final position is passed back through
// header_size; it is set only if the parse succeeds.
PageHeader parse_page_header(const uint8_t* data, size_t size, size_t& header_size) {
    CompactReader r(data, size);
    PageHeader h;
    bool has[4] = {};
    read_struct(r, [&](int16_t id, CType type) {
        switch (id) {
            case 1: h.type = r.field_i32(type); has[1] = true; return true;
            case 2: h.uncompressed_page_size = r.field_i32(type); has[2] = true; return true;
            case 3: h.compressed_page_size = r.field_i32(type); has[3] = true; return true;
            case 4: h.crc = r.field_i32(type); return true;
            case 5:
                // Each kind of page has its own sub-header, and whichever are present get parsed.
                // No comparison with `h.type` is made here, so code using the result must test
                // that the one it needs is set.
                if (type != CType::Struct) return false;
                h.data_page = parse_data_page_header(r);
                return true;
            case 7:
                if (type != CType::Struct) return false;
                h.dictionary_page = parse_dictionary_page_header(r);
                return true;
            case 8:
                if (type != CType::Struct) return false;
                h.data_page_v2 = parse_data_page_header_v2(r);
                return true;
            default: return false;
        }
    });
    // The compressed size tells how many bytes of body follow the header, so without it the next
    // page could not be found.
    require(has[1] && has[2] && has[3], "PageHeader", "type/page_size");
    header_size = r.position();
    return h;
}

// Writes the footer in ascending field ids, which lets the compact protocol store each id as a
// small step from the previous one. Optional fields are written only when set, so values parsed as
// absent stay absent.
std::string serialize_file_metadata(const FileMetaData& m) {
    CompactWriter w;
    w.begin_struct();
    w.field_i32(1, m.version);
    // The list header fixes the number of elements, so the loop must write exactly that many
    // structs. They follow without field headers, each with its own begin and end.
    w.field_list_begin(2, CType::Struct, int64_t(m.schema.size()));
    for (const SchemaElement& e : m.schema) {
        w.begin_struct();
        if (e.type) w.field_i32(1, *e.type);
        if (e.type_length) w.field_i32(2, *e.type_length);
        if (e.repetition) w.field_i32(3, *e.repetition);
        w.field_binary(4, e.name);
        if (e.num_children) w.field_i32(5, *e.num_children);
        if (e.converted_type) w.field_i32(6, *e.converted_type);
        if (e.scale) w.field_i32(7, *e.scale);
        if (e.precision) w.field_i32(8, *e.precision);
        if (e.logical_type) {
            // Only the header of field 10 is written here, as write_logical_type begins and ends
            // the struct itself.
            w.field(10, CType::Struct);
            write_logical_type(w, *e.logical_type);
        }
        w.end_struct();
    }
    w.field_i64(3, m.num_rows);
    w.field_list_begin(4, CType::Struct, int64_t(m.row_groups.size()));
    for (const RowGroup& g : m.row_groups) {
        w.begin_struct();
        w.field_list_begin(1, CType::Struct, int64_t(g.columns.size()));
        for (const ColumnChunk& c : g.columns) {
            w.begin_struct();
            w.field_i64(2, c.file_offset);
            // A chunk without metadata is written with its offset alone, and parse_column_chunk
            // accepts that form.
            if (c.meta_data) {
                const ColumnMetaData& cm = *c.meta_data;
                w.field_struct_begin(3);
                w.field_i32(1, cm.type);
                w.field_list_begin(2, CType::I32, int64_t(cm.encodings.size()));
                // List elements are bare values: write_i32 puts no field id in front, unlike
                // field_i32.
                for (int32_t e : cm.encodings) w.write_i32(e);
                w.field_list_begin(3, CType::Binary, int64_t(cm.path_in_schema.size()));
                for (const std::string& p : cm.path_in_schema) w.write_binary(p);
                w.field_i32(4, cm.codec);
                w.field_i64(5, cm.num_values);
                w.field_i64(6, cm.total_uncompressed_size);
                w.field_i64(7, cm.total_compressed_size);
                w.field_i64(9, cm.data_page_offset);
                if (cm.dictionary_page_offset) w.field_i64(11, *cm.dictionary_page_offset);
                if (cm.statistics) {
                    // The same split as for logical types: the header here, the struct in
                    // write_statistics.
                    w.field(12, CType::Struct);
                    write_statistics(w, *cm.statistics);
                }
                w.end_struct();
            }
            w.end_struct();
        }
        w.field_i64(2, g.total_byte_size);
        w.field_i64(3, g.num_rows);
        if (g.file_offset) w.field_i64(5, *g.file_offset);
        if (g.total_compressed_size) w.field_i64(6, *g.total_compressed_size);
        w.end_struct();
    }
    if (m.created_by) w.field_binary(6, *m.created_by);
    if (m.column_orders) {
        w.field_list_begin(7, CType::Struct, int64_t(m.column_orders->size()));
        for (ColumnOrder order : *m.column_orders) {
            w.begin_struct();
            // An unknown order still gets an empty struct, since the entries match the columns by
            // position. Orders TypeDefined, Unknown, TypeDefined thus give three elements, the
            // middle one empty, and parse back the same.
            if (order != ColumnOrder::Unknown) {
                w.field_struct_begin(int16_t(order));  // TypeDefined 1, Ieee754Total 2, Int96 3
                w.end_struct();
            }
            w.end_struct();
        }
    }
    w.end_struct();
    // `bytes()` refers to the writer's own buffer, so the move hands it over without a copy; the
    // writer is local and isn't used afterwards.
    return std::move(w.bytes());
}

// Gives the header alone; the page body has to follow it directly, as parse_page_header reports
// the header's end as the point to go on from. The sizes and the checksum must therefore be final
// before the call.
std::string serialize_page_header(const PageHeader& h) {
    CompactWriter w;
    w.begin_struct();
    w.field_i32(1, h.type);
    w.field_i32(2, h.uncompressed_page_size);
    w.field_i32(3, h.compressed_page_size);
    if (h.crc) w.field_i32(4, *h.crc);
    // Writes each sub-header that is set, without looking at `h.type`. The caller should fill in
    // only the one that fits the page.
    if (h.data_page) {
        w.field_struct_begin(5);
        w.field_i32(1, h.data_page->num_values);
        w.field_i32(2, h.data_page->encoding);
        w.field_i32(3, h.data_page->definition_level_encoding);
        w.field_i32(4, h.data_page->repetition_level_encoding);
        w.end_struct();
    }
    if (h.dictionary_page) {
        w.field_struct_begin(7);
        w.field_i32(1, h.dictionary_page->num_values);
        w.field_i32(2, h.dictionary_page->encoding);
        w.end_struct();
    }
    if (h.data_page_v2) {
        const DataPageHeaderV2& v2 = *h.data_page_v2;
        w.field_struct_begin(8);
        w.field_i32(1, v2.num_values);
        w.field_i32(2, v2.num_nulls);
        w.field_i32(3, v2.num_rows);
        w.field_i32(4, v2.encoding);
        w.field_i32(5, v2.definition_levels_byte_length);
        w.field_i32(6, v2.repetition_levels_byte_length);
        // Written for both true and false, so a reader never has to fall back on a default.
        w.field_bool(7, v2.is_compressed);
        w.end_struct();
    }
    w.end_struct();
    return std::move(w.bytes());
}

}  // namespace tessaro::frame::parquet::detail
