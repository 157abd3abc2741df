import { useEffect, useRef, useState } from 'react';

interface Props {
  name: string;
  onCommit(text: string): void;
}

/** The rename field of a tree row: Enter or leaving commits the text, Escape the old name. */
export function InlineRenameInput({ name, onCommit }: Props) {
  const [text, setText] = useState(name);
  const field = useRef<HTMLInputElement>(null);
  // One commit per field: the field goes away with the commit, and its leaving commits nothing.
  const committed = useRef(false);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const commit = (value: string) => {
    if (committed.current) return;
    committed.current = true;
    onCommit(value);
  };

  return (
    <input
      ref={field}
      className="inline-rename-input"
      type="text"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') commit(text);
        else if (event.key === 'Escape') commit(name);
      }}
      onBlur={() => commit(text)}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.stopPropagation()}
    />
  );
}
