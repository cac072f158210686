// The one source of the targets that build the shared precompiled headers
// (qv_add_precompiled_headers in QuillvoiceHelpers.cmake); the header is all they make.
