// The CommonMark package's text and its numbered examples, for the converter's tests.
declare module 'commonmark-spec' {
  const reference: {
    text: string;
    tests: { markdown: string; html: string; section: string; number: number }[];
  };
  export default reference;
}
