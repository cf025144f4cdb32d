// SPDX-License-Identifier: GPL-3.0-or-later
// Types of skelvane.js; the comments there say what each method does.

export interface SkelvaneOptions {
    /** The web service's port; 6632 unless changed in Skelvane's Connections tab. */
    port?: number;
    /** The web service's token, needed to print; sent in the Auth-Token header. */
    token?: string;
    /** Where Skelvane runs; "127.0.0.1" unless told. */
    host?: string;
    /** How long any one request may take, printing included; 30000 unless told. */
    timeoutMs?: number;
}

export interface Printer {
    /** The CUPS queue. */
    PrinterName: string;
    /** The name the other methods take. */
    DisplayName: string;
}

export interface PaperSize {
    /** The name print() takes. */
    DisplayName: string;
    /** The driver's keyword, e.g. "w288h432". */
    InternalName: string;
}

export type LabelData = string | Blob | ArrayBuffer | ArrayBufferView;

export interface PrintRequest {
    /** A printer's DisplayName; without it, the printer of Skelvane's settings. */
    printer?: string;
    /** A size's DisplayName; without it, the size of Skelvane's settings. */
    size?: string;
    /** The file itself; its bytes must be UTF-8 text. Wins over url. */
    data?: LabelData;
    /** What data is, e.g. "x-application/zpl" or "application/pdf"; a File's extension tells. */
    contentType?: string;
    /** The address Skelvane downloads the file from. */
    url?: string;
    /** The title of the desktop notification. */
    notify?: string;
    /** The sender named in the desktop notification. */
    sender?: string;
    /**
     * Up to 200 characters naming this print. The same key within 24 hours prints nothing and
     * gets the first print's reply, so a print whose answer timed out can be sent again.
     */
    key?: string;
}

export interface Reply {
    Status: "Success";
    [member: string]: unknown;
}

/** A job CUPS made for a printed file; its Id is what jobStatus() takes. */
export interface PrintedJob {
    Id: number;
    Printer: string;
    File: string;
}

export interface PrintReply extends Reply {
    /** Present from versions that follow jobs through CUPS. */
    Jobs?: PrintedJob[];
}

/** What preview() resolves with. */
export interface Preview {
    /** One PNG per label, in the printer's dots, as a data: URL for an image's src. */
    Labels: string[];
    /** The commands that were not drawn, each once, e.g. "^XY". */
    Skipped: string[];
}

export interface JobStatus extends Reply {
    State: string;
    Reason: string;
}

export interface PrinterStatus extends Reply {
    /** "ready", "paper-out", "ribbon-out", "head-open", "paused", "error" or "unknown". */
    State: "ready" | "paper-out" | "ribbon-out" | "head-open" | "paused" | "error" | "unknown";
    /** Every condition the printer reports, e.g. "paper-out", "media-jam". */
    Reasons: string[];
    /** The labels it still has to print; absent when the printer does not say. */
    LabelsRemaining?: number;
}

export class SkelvaneError extends Error {
    constructor(
        message: string,
        options?: { description?: string | null; reply?: object | null; cause?: unknown }
    );
    name: "SkelvaneError";
    /** The service's ErrorDescription; null when the trouble was not Skelvane's answer. */
    readonly description: string | null;
    /** The service's whole reply, when there was one. */
    readonly reply: object | null;
}

export class Skelvane {
    constructor(options?: SkelvaneOptions);
    readonly port: number;
    listPrinters(): Promise<Printer[]>;
    selectedPrinter(): Promise<Printer | null>;
    paperSizes(printer: string): Promise<PaperSize[]>;
    print(request: PrintRequest): Promise<PrintReply>;
    /** What print() would send, drawn and not printed; ZPL given as data only. */
    preview(request: PrintRequest): Promise<Preview>;
    jobStatus(id: number | string): Promise<JobStatus>;
    /** How a printer (by DisplayName) says it stands, once it has been asked. */
    printerStatus(printer: string): Promise<PrinterStatus>;
}
